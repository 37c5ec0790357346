// Shockwave. With SHOCKWAVE_HAZE: a heat-haze ring that pushes the scene behind it outwards,
// most just inside its front, with a faint glint; drawn over a copy of the scene (or, in the
// reduced pass, over the scene itself, which comes out as a soft shimmering band). Without it
// (low quality, no copy): a bright ring whose front edge is sharpest, drawn additively. Both
// fade with the strength.
in vec3 v_worldPos;
in vec2 v_uv;
in vec4 v_centreClip;

uniform float _Strength;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
#ifdef SHOCKWAVE_HAZE
uniform sampler2D _GrabTexture;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ScreenParams;
uniform vec2 _ScreenShift;  // where the pass starts in its target
#endif

out vec4 fragColor;

void main() {
  float x = v_uv.y;  // 0 at the inner edge, 1 at the outer
  // Faint behind, brightest just inside the front, which ends crisply.
  float profile = smoothstep(0.3, 0.9, x) * (1.0 - smoothstep(0.9, 1.0, x));
  float strength = clamp(_Strength, 0.0, 4.0);
  float fd = u_fogDensity * length(u_cameraPos - v_worldPos);
  float clear = exp(-fd * fd);
#ifdef SHOCKWAVE_HAZE
  float cover = smoothstep(0.2, 0.5, x) * (1.0 - smoothstep(0.96, 1.0, x));
  if (cover * strength < 0.01) discard;  // the still air inside the ring
  vec2 uv = (gl_FragCoord.xy - _ScreenShift) * _ScreenParams.zw;
  // Its own depth test (the pass reads the depth, so has none attached): ground and cars in
  // front of the ring keep it off.
  if (texture(_CameraDepthTexture, uv).r < gl_FragCoord.z) discard;
  vec2 centre = v_centreClip.xy / max(v_centreClip.w, 1e-4) * 0.5 + 0.5;
  vec2 away = uv - centre;
  float len = length(away);
  vec2 outwards = len > 1e-5 ? away / len : vec2(0.0);
  vec2 offset = outwards * profile * strength * 0.004 * clear;
  vec3 behind = texture(_GrabTexture, uv - offset).rgb;
  vec3 glint = vec3(1.0, 0.9, 0.75) * profile * profile * strength * 0.06 * clear;
  fragColor = vec4(behind + glint, cover);
#else
  float intensity = profile * profile * strength * 0.22;
  fragColor = vec4(vec3(1.0, 0.88, 0.7) * intensity * clear, 1.0);
#endif
}
