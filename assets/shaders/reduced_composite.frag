// Puts the reduced effects pass (premultiplied) over the full image, filtered. Where the pixel's
// own depth lies clearly nearer than that of the reduced texel it falls in (an edge of nearer
// geometry), it takes the colour of a neighbouring texel that saw its surface, or nothing. A
// reduced texel's depth is the full-resolution sample at its centre, as its shaders saw it.
uniform sampler2D _ReducedColor;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform vec4 _ReducedSize;      // texels, and their reciprocals
uniform vec2 _ReducedUvScale;   // reduced texture coordinates per full-resolution ones
uniform vec2 _ReducedUvShift;   // and where the pass starts in its texture

out vec4 fragColor;

float EyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }

void main() {
  vec2 uv = gl_FragCoord.xy * _ScreenParams.zw;
  vec2 ruv = uv * _ReducedUvScale + _ReducedUvShift;
  vec4 colour = texture(_ReducedColor, ruv);
  if (colour.a < 0.002 && colour.r + colour.g + colour.b < 0.006) discard;
  float raw = texture(_CameraDepthTexture, uv).r;
  vec2 texel = floor(ruv * _ReducedSize.xy);
  vec2 centre = (texel + 0.5) * _ReducedSize.zw;
  float texelRaw = texture(_CameraDepthTexture, (centre - _ReducedUvShift) / _ReducedUvScale).r;
  // Nearer by more than 5 %, compared as 1 / eye depth, which is linear in the buffer's value.
  float inverse = _ZBufferParams.z * raw + _ZBufferParams.w;
  if (_ZBufferParams.z * texelRaw + _ZBufferParams.w < 0.95 * inverse) {
    float d = 1.0 / inverse;
    // An edge: this pixel's surface is not the one its texel saw. A neighbouring texel that saw
    // the same surface has the right colour (an effect in front of it, or nothing in front of
    // it); with none, the effect lay behind this nearer surface and adds nothing.
    float best = d * 0.05;
    vec2 picked = vec2(0.0);
    bool found = false;
    for (int y = -1; y <= 1; ++y)
      for (int x = -1; x <= 1; ++x) {
        vec2 c = (texel + vec2(float(x), float(y)) + 0.5) * _ReducedSize.zw;
        float diff = abs(EyeDepth(texture(_CameraDepthTexture, (c - _ReducedUvShift) / _ReducedUvScale).r) - d);
        if (diff < best) {
          best = diff;
          picked = c;
          found = true;
        }
      }
    if (!found) discard;
    // One lookup for the texel chosen, not one for each better match on the way.
    colour = texture(_ReducedColor, picked);
  }
  fragColor = colour;
}
