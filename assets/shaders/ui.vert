// UI quads in screen pixels, origin at the bottom left.
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_rect;  // local position in pixels (xy), half size (zw)
layout(location = 4) in float a_radius;

uniform vec2 u_screen;

out vec2 v_uv;
out vec4 v_color;
out vec4 v_rect;
out float v_radius;

void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_rect = a_rect;
  v_radius = a_radius;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
