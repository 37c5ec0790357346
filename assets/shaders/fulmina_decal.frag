// Scorch mark: a noisy burnt disc on the ground plane through the decal's centre, written at
// the ground's depth so the scene in front of it still hides it.
in vec3 v_worldPos;

uniform float _RadiusSqrWS;
uniform float _EdgeSoftness;
uniform float _NoiseScale;
uniform float _Opacity;
uniform float _InnerRadiusWS;
uniform float _DisplacementWS;
uniform float _NoiseAmplitudeFactor;
uniform float _NoiseFrequencyFactor;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _UvScaleBias;
uniform mat4 _Camera2World;
uniform highp sampler3D _NoiseVolume;

uniform mat4 u_viewProj;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform vec3 u_ambient;
uniform vec3 u_sunColor;

out vec4 fragColor;

float DecodeNoise(vec4 c) { return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }

void main() {
  vec3 eye = _Camera2World[3].xyz;
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  vec3 dir = normalize(v_worldPos - eye);
  if (abs(dir.y) < 1e-4) discard;
  float t = (centre.y - eye.y) / dir.y;
  if (t <= 0.0) discard;
  vec3 hit = eye + dir * t;
  vec2 rel = hit.xz - centre.xz;
  float dist2 = dot(rel, rel);
  if (dist2 >= _RadiusSqrWS) discard;
  float dist = sqrt(dist2);

  // Ragged edge and mottled inside from three octaves of the shared noise.
  vec3 base = vec3(rel / radius * 0.5 * _UvScaleBias.x + _UvScaleBias.y, 0.5 + _NoiseScale);
  float n = 0.0, amp = 1.0, freq = 1.0, total = 0.0;
  for (int i = 0; i < 3; ++i) {
    n += amp * DecodeNoise(texture(_NoiseVolume, base * freq));
    total += amp;
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  n /= max(total, 1e-4);
  float edgeRadius = max(_InnerRadiusWS, 0.0) + _DisplacementWS * n;
  float soft = max(_EdgeSoftness * max(_DisplacementWS, 0.05) * 0.5, 1e-3);
  float mask = 1.0 - smoothstep(edgeRadius - soft, edgeRadius + soft, dist);
  if (mask <= 0.001) discard;
  float burn = clamp(dist / max(edgeRadius, 1e-3), 0.0, 1.0);
  vec3 charred = mix(vec3(0.015, 0.012, 0.01), vec3(0.16, 0.11, 0.07), burn * burn * (0.6 + 0.8 * n));
  charred *= clamp(u_ambient + u_sunColor * 0.5, 0.0, 1.5);
  float fd = u_fogDensity * t;
  charred = mix(u_fogColor, charred, exp(-fd * fd));
  // Depth of the ground point, pulled a little towards the eye so it wins over the ground.
  vec4 clip = u_viewProj * vec4(hit - dir * 0.3, 1.0);
  gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
  fragColor = vec4(charred, mask * _Opacity * (0.75 + 0.25 * (1.0 - burn)));
}
