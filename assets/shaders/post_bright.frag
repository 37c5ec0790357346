// Bloom's first step: what is brighter than the threshold, averaged down to the bloom's size. Four
// filtered taps, each the mean of four scene texels, spread over the block one bloom texel covers.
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
  vec3 c = Bright(texture(u_scene, uv + u_spread * vec2(-1.0, -1.0)).rgb) + Bright(texture(u_scene, uv + u_spread * vec2(1.0, -1.0)).rgb) +
           Bright(texture(u_scene, uv + u_spread * vec2(-1.0, 1.0)).rgb) + Bright(texture(u_scene, uv + u_spread * vec2(1.0, 1.0)).rgb);
  fragColor = vec4(c * 0.25, 1.0);
}
