// Bloom's first step: what is brighter than the threshold, averaged down to a quarter size.
uniform sampler2D u_scene;
uniform vec2 u_texel;       // one texel of the scene
uniform float u_threshold;
out vec4 fragColor;

vec3 Bright(vec3 c) {
  float l = max(c.r, max(c.g, c.b));
  return c * (max(l - u_threshold, 0.0) / max(l, 0.0001));
}

void main() {
  vec2 uv = gl_FragCoord.xy * u_texel * 4.0;
  vec3 c = Bright(texture(u_scene, uv + u_texel * vec2(-1.0, -1.0)).rgb) + Bright(texture(u_scene, uv + u_texel * vec2(1.0, -1.0)).rgb) +
           Bright(texture(u_scene, uv + u_texel * vec2(-1.0, 1.0)).rgb) + Bright(texture(u_scene, uv + u_texel * vec2(1.0, 1.0)).rgb);
  fragColor = vec4(c * 0.25, 1.0);
}
