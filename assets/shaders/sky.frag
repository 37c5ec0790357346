// Sky colour overhead, blending into the fog colour at the horizon when fog is on.
in vec3 v_ray;
uniform vec3 u_skyColor;
uniform vec3 u_fogColor;
uniform float u_fogOn;
out vec4 fragColor;

void main() {
  float h = normalize(v_ray).y;
  float t = smoothstep(-0.02, 0.35, h);
  vec3 horizon = mix(u_skyColor, u_fogColor, u_fogOn);
  fragColor = vec4(mix(horizon, u_skyColor, t), 1.0);
}
