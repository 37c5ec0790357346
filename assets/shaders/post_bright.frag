// Bloom's first step: what is brighter than the threshold, averaged down to the bloom's size. Four
// filtered taps, each the mean of four scene texels, spread over the block one bloom texel covers.
// SPREAD: nine taps over three bloom texels each way, weighted 1 2 1, so that this one pass also
// blurs (the filtered upscale in the composite smooths the rest).
uniform sampler2D u_scene;
uniform vec2 u_texel;   // one texel of the bloom target, in the scene's coordinates
uniform vec2 u_spread;  // a quarter of that texel
uniform float u_threshold;
out vec4 fragColor;

vec3 Bright(vec3 c) {
  float l = max(c.r, max(c.g, c.b));
  return c * (max(l - u_threshold, 0.0) / max(l, 0.0001));
}

void main() {
  vec2 uv = gl_FragCoord.xy * u_texel;
#ifdef SPREAD
  vec3 c = vec3(0.0);
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      float w = (i == 0 ? 2.0 : 1.0) * (j == 0 ? 2.0 : 1.0);
      c += w * Bright(texture(u_scene, uv + vec2(float(i), float(j)) * u_texel).rgb);
    }
  fragColor = vec4(c / 16.0, 1.0);
#else
  vec3 c = Bright(texture(u_scene, uv + u_spread * vec2(-1.0, -1.0)).rgb) + Bright(texture(u_scene, uv + u_spread * vec2(1.0, -1.0)).rgb) +
           Bright(texture(u_scene, uv + u_spread * vec2(-1.0, 1.0)).rgb) + Bright(texture(u_scene, uv + u_spread * vec2(1.0, 1.0)).rgb);
  fragColor = vec4(c * 0.25, 1.0);
#endif
}
