// Camera-facing sprites: each corner sits at the particle centre and is pushed out here.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;  // x: half size in metres
layout(location = 2) in vec2 a_uv;      // corner around the centre, in half sizes
layout(location = 3) in vec4 a_color;

uniform mat4 u_view;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform float u_fogDensity;

out vec2 v_uv;
out vec4 v_color;
out float v_fog;

void main() {
  vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
  vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
  vec3 world = a_position + (right * a_uv.x + up * a_uv.y) * a_normal.x;
  v_uv = a_uv;
  v_color = a_color;
  // Fog hardly changes across a sprite: once a corner, not once a pixel.
  float fd = u_fogDensity * length(u_cameraPos - world);
  v_fog = exp(-fd * fd);
  gl_Position = u_viewProj * vec4(world, 1.0);
}
