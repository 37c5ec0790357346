// Sky: a gradient from the horizon (the fog's colour when fog is on, so the ground fades into it)
// up to the zenith, a sun disc with a glow, and soft clouds drifting on a plane high above.
in vec3 v_ray;
uniform vec3 u_skyColor;
uniform vec3 u_fogColor;
uniform float u_fogOn;
uniform vec3 u_sunDir;     // the way the light travels
uniform vec3 u_sunColor;
uniform float u_time;
uniform sampler2D u_clouds;
out vec4 fragColor;

void main() {
  vec3 d = normalize(v_ray);
  float h = d.y;
  vec3 horizon = mix(u_skyColor, u_fogColor, u_fogOn);
  vec3 zenith = u_skyColor * vec3(0.78, 0.86, 1.0);
  vec3 sky = mix(horizon, zenith, smoothstep(0.0, 0.6, h));
  vec3 toSun = -normalize(u_sunDir);
  float cosSun = max(dot(d, toSun), 0.0);
  vec3 sunTint = u_sunColor / max(max(u_sunColor.r, max(u_sunColor.g, u_sunColor.b)), 0.001);
  sky += sunTint * (pow(cosSun, 8.0) * 0.18 + pow(cosSun, 64.0) * 0.25);
  // Clouds: two octaves of the tiling noise on a plane, thinning towards the horizon.
  if (h > 0.01) {
    vec2 p = d.xz / h * 0.045 + vec2(u_time * 0.0015, u_time * 0.0006);
    float c = texture(u_clouds, p).a * 0.65 + texture(u_clouds, p * 2.7 + 0.31).r * 0.35;
    float cover = smoothstep(0.48, 0.72, c) * smoothstep(0.02, 0.25, h);
    vec3 cloud = mix(horizon * 0.92, vec3(1.0) * (0.75 + 0.25 * sunTint), 0.6 + 0.4 * pow(cosSun, 4.0));
    sky = mix(sky, cloud, cover * 0.85);
  }
  float disc = smoothstep(0.9994, 0.9997, cosSun);
  sky = mix(sky, sunTint * 1.6, disc);
  fragColor = vec4(sky, 1.0);
}
