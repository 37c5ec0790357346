// Solid, textured or glyph-coverage quads with optional rounded corners.
in vec2 v_uv;
in vec4 v_color;
in vec4 v_rect;
in float v_radius;

uniform sampler2D u_texture;
uniform int u_mode;  // 0 solid, 1 texture, 2 coverage (glyph atlas, red channel)

out vec4 fragColor;

void main() {
  vec4 c = v_color;
  if (u_mode == 1) c *= texture(u_texture, v_uv);
  if (u_mode == 2) c.a *= texture(u_texture, v_uv).r;
  if (v_radius > 0.0) {
    vec2 q = abs(v_rect.xy) - (v_rect.zw - vec2(v_radius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_radius;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = c;
}
