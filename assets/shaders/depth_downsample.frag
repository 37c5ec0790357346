// Depth of the reduced effects pass: the full-resolution sample nearest each reduced pixel,
// the same one the effects' own shaders read at that pixel.
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ScreenParams;
uniform vec2 _ScreenShift;  // where the pass starts in its target

void main() { gl_FragDepth = texture(_CameraDepthTexture, (gl_FragCoord.xy - _ScreenShift) * _ScreenParams.zw).r; }
