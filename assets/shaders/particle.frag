in vec2 v_uv;
in vec4 v_color;
in float v_fog;

uniform vec4 tint;
uniform vec3 u_fogColor;
uniform int u_additive;

out vec4 fragColor;

void main() {
  // A soft round dot, worked out instead of sampled: no texture read in the costliest pixels.
  float a = 1.0 - min(length(v_uv), 1.0);
  vec4 c = v_color * tint;
  c.a *= a * a * (3.0 - 2.0 * a);
  if (u_additive != 0) {
    // Additive light fades out in fog instead of turning fog-coloured.
    fragColor = vec4(c.rgb * c.a * v_fog, 1.0);
  } else {
    fragColor = vec4(mix(u_fogColor, c.rgb, v_fog), c.a);
  }
}
