// Shockwave ring: the ring mesh turned to face the eye, centred on the detonation and scaled
// to the current radius.
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;

uniform mat4 u_viewProj;
uniform mat4 _Camera2World;
uniform vec4 _Position_Radius;

out vec3 v_worldPos;
out vec2 v_uv;
out vec4 v_centreClip;  // the detonation on screen, for the direction of the haze's push

void main() {
  vec3 right = normalize(_Camera2World[0].xyz);
  vec3 up = normalize(_Camera2World[1].xyz);
  vec3 world = _Position_Radius.xyz + (right * a_position.x + up * a_position.y) * _Position_Radius.w;
  v_worldPos = world;
  v_uv = a_uv;
  v_centreClip = u_viewProj * vec4(_Position_Radius.xyz, 1.0);
  gl_Position = u_viewProj * vec4(world, 1.0);
}
