// The scenery's stand-in shadows: dark, soft patches that show only where the sun's shadow map
// does not, fading in across the rim where the map fades out, and into the fog with distance.
in vec3 v_worldPos;
in vec4 v_color;

uniform vec4 tint;
uniform vec4 u_instanceTint;
uniform vec3 u_cameraPos;
uniform float u_fogDensity;
uniform vec4 u_shadowParams;  // on, texel size, centre x and z of the map
uniform float u_shadowRadius;

out vec4 fragColor;

void main() {
  vec4 c = v_color * tint * u_instanceTint;
  // No branch and no read of the map: the rim's position is all that is needed.
  float d = length(v_worldPos.xz - u_shadowParams.zw) / max(u_shadowRadius, 0.001);
  c.a *= mix(1.0, smoothstep(0.8, 1.0, d), u_shadowParams.x);
  float fd = u_fogDensity * length(u_cameraPos - v_worldPos);
  fragColor = vec4(c.rgb, c.a * exp(-fd * fd));
}
