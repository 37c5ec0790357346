// Solid, textured (TEXTURED) or glyph-coverage (COVERAGE: glyph atlas, red channel) quads, with
// rounded corners in ROUNDED. One variant a kind rather than a branch: a software renderer would
// run both texture reads, and the corners' distance, in every pixel of every quad.
#ifdef GL_ES
#define NOPERSPECTIVE
#else
#define NOPERSPECTIVE noperspective
#endif
NOPERSPECTIVE in vec2 v_uv;
NOPERSPECTIVE in vec2 v_local;
flat in vec4 v_color;
flat in vec3 v_shape;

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
#ifdef ROUNDED
  // The distance to the rounded rectangle.
  float radius = v_shape.z;
  vec2 q = abs(v_local) - (v_shape.xy - vec2(radius));
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
  c.a *= clamp(0.5 - d, 0.0, 1.0);
#endif
  fragColor = c;
}
