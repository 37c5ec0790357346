// Shockwave: a bright ring whose front edge is sharpest, fading with its strength. Drawn
// additively.
in vec3 v_worldPos;
in vec2 v_uv;

uniform float _Strength;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform float u_fogDensity;

out vec4 fragColor;

void main() {
  float x = v_uv.y;  // 0 at the inner edge, 1 at the outer
  // Faint behind, brightest just inside the front, which ends crisply.
  float profile = smoothstep(0.3, 0.9, x) * (1.0 - smoothstep(0.9, 1.0, x));
  float intensity = profile * profile * clamp(_Strength, 0.0, 4.0) * 0.22;
  float fd = u_fogDensity * length(u_cameraPos - v_worldPos);
  vec3 colour = vec3(1.0, 0.88, 0.7) * intensity * exp(-fd * fd);
  fragColor = vec4(colour, 1.0);
}
