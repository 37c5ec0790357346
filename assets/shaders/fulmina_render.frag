// Fireball: ray-marches a noise-displaced base shape inside the sphere of radius R, colours it
// from the baked gradient (deep inside = the gradient's end), lights it by the sun if asked and
// is depth-tested where the ray first meets it.
in vec3 v_worldPos;

uniform float _SkinThickness;
uniform float _RadiusSqrWS;
uniform float _StepSizeWS;
uniform float _MaxNumSteps;
uniform float _EdgeSoftness;  // negated: inside the field is negative
uniform float _NoiseScale;
uniform float _Opacity;
uniform float _InnerRadiusWS;
uniform float _DisplacementWS;
uniform float _NoiseAmplitudeFactor;
uniform float _NoiseFrequencyFactor;
uniform vec4 _Scale;
uniform vec4 _NoiseAnimationSpeed;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _UvScaleBias;
uniform vec4 _SunLightDir;
uniform float _LightingDensity;
uniform float _Time;
uniform mat4 _Camera2World;
uniform mat4 _World2Local;
uniform sampler2D _GradientTex;
uniform highp sampler3D _NoiseVolume;

uniform mat4 u_viewProj;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform vec3 u_sunColor;
uniform vec3 u_ambient;

out vec4 fragColor;

const int kMaxSteps = 128;
const int kHullOctaves = 2;
const int kOctaves = 4;

float DecodeNoise(vec4 c) { return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }

// Distance-like measure of the base shape: below `inner` is inside.
float ShapeMeasure(vec3 p, float inner) {
#if defined(USE_CONE)
  return max(length(p.xz) * 1.25 + 0.6 * p.y, -p.y * 1.8);
#elif defined(USE_CYLINDER)
  return max(length(p.xz) * 1.25, abs(p.y) * 1.5);
#elif defined(USE_TORUS)
  vec2 q = vec2(length(p.xz) - 0.6 * inner, p.y);
  return length(q) / 0.4;
#elif defined(USE_BOX)
  vec3 a = abs(p);
  return max(a.x, max(a.y, a.z)) * 1.6;
#else
  return length(p);
#endif
}

vec3 ToShapeSpace(vec3 rel) {
#ifdef DISABLE_AXIS_ALIGNED
  return (_World2Local * vec4(rel, 0.0)).xyz;
#else
  return rel;
#endif
}

float Octave(vec3 base, int i, float freq) {
  vec3 drift = _NoiseAnimationSpeed.xyz * (_Time * _NoiseScale * float(i + 1));
  float n = DecodeNoise(textureLod(_NoiseVolume, base * freq + drift + vec3(0.37, 0.11, 0.73) * float(i), 0.0));
  // The volume's values gather round the middle; spread them so the surface boils.
  return clamp((n - 0.5) * 2.5 + 0.5, 0.0, 1.0);
}

// Signed field: negative inside the displaced surface. `bump` is the displacement in 0..1
// (high: pushed out, cooler), `depthInside` how far below the surface the point lies, 0..1.
float Field(vec3 rel, float radius, float inner, out float bump, out float depthInside) {
  vec3 p = ToShapeSpace(rel);
  vec3 base = (p / radius) * 0.3 * _UvScaleBias.x + _UvScaleBias.y;
  float total = 0.0, amp = 1.0, freq = 1.0, hull = 0.0;
  for (int i = 0; i < kOctaves; ++i) {
    total += amp;
    amp *= _NoiseAmplitudeFactor;
  }
  total = max(total, 1e-4);
  amp = 1.0;
  float hullWeight = 0.0;
  for (int i = 0; i < kHullOctaves; ++i) {
    hull += amp * Octave(base, i, freq);
    hullWeight += amp;
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  float measure = ShapeMeasure(p, inner);
  bump = hull / total;
  float f = measure - inner - _DisplacementWS * bump;
  // The finer octaves can only add the skin's worth of displacement: skip them further out.
  if (f < _SkinThickness * _DisplacementWS + _DisplacementWS * (1.0 - hullWeight / total)) {
    float detail = 0.0;
    for (int i = kHullOctaves; i < kOctaves; ++i) {
      detail += amp * Octave(base, i, freq);
      amp *= _NoiseAmplitudeFactor;
      freq *= _NoiseFrequencyFactor;
    }
    bump += detail / total;
    f -= _DisplacementWS * detail / total;
  }
  depthInside = clamp(-f / max(inner * 0.5, 1e-3), 0.0, 1.0);
  return f;
}

// The hull alone: enough for the light probe towards the sun.
float HullField(vec3 rel, float radius, float inner) {
  vec3 p = ToShapeSpace(rel);
  vec3 base = (p / radius) * 0.3 * _UvScaleBias.x + _UvScaleBias.y;
  float total = 0.0, amp = 1.0, freq = 1.0, hull = 0.0;
  for (int i = 0; i < kOctaves; ++i) {
    total += amp;
    amp *= _NoiseAmplitudeFactor;
  }
  amp = 1.0;
  for (int i = 0; i < kHullOctaves; ++i) {
    hull += amp * Octave(base, i, freq);
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  return ShapeMeasure(p, inner) - inner - _DisplacementWS * hull / max(total, 1e-4);
}

void main() {
  vec3 eye = _Camera2World[3].xyz;
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  float inner = max(_InnerRadiusWS, radius * 0.05);
  vec3 dir = normalize(v_worldPos - eye);
  vec3 oc = eye - centre;
  float b = dot(oc, dir);
  float c = dot(oc, oc) - _RadiusSqrWS;
  float disc = b * b - c;
  if (disc <= 0.0) discard;
  float s = sqrt(disc);
  float tEnter = max(-b - s, 0.0);
  float tExit = -b + s;
  if (tExit <= 0.0) discard;

  float stepLen = max(_StepSizeWS, radius / float(kMaxSteps));
  int steps = int(clamp(_MaxNumSteps, 1.0, float(kMaxSteps)));
  // Jitter the start per pixel so the steps do not show as rings.
  float jitter = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
  float t = tEnter + stepLen * jitter;
  float opaquePerMetre = 12.0 / radius;
  float softness = max(_DisplacementWS * 0.5, 1e-3);
  vec4 acc = vec4(0.0);
  float firstHit = -1.0;
  for (int i = 0; i < kMaxSteps; ++i) {
    if (i >= steps || t > tExit || acc.a > 0.98) break;
    vec3 rel = eye + dir * t - centre;
    float bump, depthInside;
    float f = Field(rel, radius, inner, bump, depthInside);
    if (f < 0.0) {
      if (firstHit < 0.0) firstHit = t;
      float edge = clamp(f * _EdgeSoftness / softness, 0.0, 1.0);
      // Hot in the valleys and deep inside, cooler smoke on the pushed-out billows.
      float heat = clamp(1.15 - bump * 1.3 + depthInside * 0.9, 0.0, 1.0);
      vec4 col = textureLod(_GradientTex, vec2(1.0 - heat, 0.5), 0.0);
      float a = (1.0 - exp(-opaquePerMetre * stepLen * edge)) * col.a;
#ifdef ENABLE_LIGHTING
      // Smoke towards the sun shades what lies behind it; the hot core glows regardless.
      float towards = HullField(rel - _SunLightDir.xyz * _DisplacementWS, radius, inner);
      float shade = exp(-_LightingDensity * max(-towards, 0.0) / softness);
      vec3 litColour = col.rgb * (u_ambient + u_sunColor * (0.35 + 0.65 * shade));
      col.rgb = mix(litColour, col.rgb, heat);
#endif
      acc.rgb += (1.0 - acc.a) * a * col.rgb;
      acc.a += (1.0 - acc.a) * a;
      t += stepLen;
    } else {
      // Outside the surface the field is about the distance to it: stride through empty space.
      t += max(stepLen, f * 0.5);
    }
  }
  if (acc.a <= 0.001) discard;
  vec3 colour = acc.rgb / acc.a;
  float fd = u_fogDensity * (firstHit > 0.0 ? firstHit : tEnter);
  colour = mix(u_fogColor, colour, exp(-fd * fd));
  fragColor = vec4(colour, clamp(acc.a * _Opacity, 0.0, 1.0));
  // Tested at the depth of the first hit, not of the board: ground that cuts through the ball
  // hides the part below it.
  vec4 clip = u_viewProj * vec4(eye + dir * max(firstHit, tEnter), 1.0);
  gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
}
