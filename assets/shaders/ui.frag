// Solid, textured (TEXTURED) or glyph-coverage (COVERAGE: glyph atlas, red channel) quads with
// optional rounded corners. One variant a kind rather than a branch: a software renderer would run
// both texture reads in every pixel of every quad.
in vec2 v_uv;
in vec4 v_color;
in vec4 v_rect;
in float v_radius;

#if defined(TEXTURED) || defined(COVERAGE)
uniform sampler2D u_texture;
#endif

out vec4 fragColor;

void main() {
  vec4 c = v_color;
#ifdef TEXTURED
  c *= texture(u_texture, v_uv);
#endif
#ifdef COVERAGE
  c.a *= texture(u_texture, v_uv).r;
#endif
  // Rounded corners: the distance to the rounded rectangle (zero radius leaves the quad whole).
  vec2 q = abs(v_rect.xy) - (v_rect.zw - vec2(v_radius));
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_radius;
  c.a *= v_radius > 0.0 ? clamp(0.5 - d, 0.0, 1.0) : 1.0;
  fragColor = c;
}
