// A separable blur of the bloom along u_direction (texels of the bloom target).
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform vec2 u_direction;
out vec4 fragColor;

void main() {
  vec2 uv = gl_FragCoord.xy * u_texel;
  vec2 d = u_direction * u_texel;
  // Five linear taps make nine weights.
  vec3 c = texture(u_source, uv).rgb * 0.227;
  c += (texture(u_source, uv + d * 1.385).rgb + texture(u_source, uv - d * 1.385).rgb) * 0.316;
  c += (texture(u_source, uv + d * 3.231).rgb + texture(u_source, uv - d * 3.231).rgb) * 0.070;
  fragColor = vec4(c, 1.0);
}
