// Puts the reduced effects pass (premultiplied) over the full image, filtered. Where the pixel's
// own depth lies clearly nearer than that of the reduced texel it falls in (an edge of nearer
// geometry), the effect was behind that geometry and nothing is added. A reduced texel's depth
// is the full-resolution sample at its centre, as its shaders saw it.
uniform sampler2D _ReducedColor;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform vec4 _ReducedSize;      // texels, and their reciprocals
uniform vec2 _ReducedUvScale;   // reduced texture coordinates per full-resolution ones

out vec4 fragColor;

float EyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }

void main() {
  vec2 uv = gl_FragCoord.xy * _ScreenParams.zw;
  vec2 ruv = uv * _ReducedUvScale;
  vec4 colour = texture(_ReducedColor, ruv);
  if (colour.a < 0.002 && colour.r + colour.g + colour.b < 0.006) discard;
  float d = EyeDepth(texture(_CameraDepthTexture, uv).r);
  vec2 centre = (floor(ruv * _ReducedSize.xy) + 0.5) * _ReducedSize.zw;
  float texelDepth = EyeDepth(texture(_CameraDepthTexture, centre / _ReducedUvScale).r);
  if (d < texelDepth * 0.95) discard;
  fragColor = colour;
}
