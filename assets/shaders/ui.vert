// UI quads in screen pixels, origin at the bottom left. What is the same at every corner of a
// quad goes flat, and the 2-D rest without the perspective divide (ES 3.00 has no noperspective):
// a software renderer otherwise interpolates every input at every pixel, divide included.
#ifdef GL_ES
#define NOPERSPECTIVE
#else
#define NOPERSPECTIVE noperspective
#endif
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_rect;  // local position in pixels (xy), half size (zw)
layout(location = 4) in float a_radius;

uniform vec2 u_screen;

NOPERSPECTIVE out vec2 v_uv;
NOPERSPECTIVE out vec2 v_local;
flat out vec4 v_color;
flat out vec3 v_shape;  // half size, corner radius

void main() {
  v_uv = a_uv;
  v_local = a_rect.xy;
  v_color = a_color;
  v_shape = vec3(a_rect.zw, a_radius);
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
