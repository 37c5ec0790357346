in vec3 v_worldPos;
in vec2 v_uv;
in vec4 v_color;

uniform vec4 tint;
uniform vec4 u_instanceTint;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
#ifdef TEXTURED
uniform sampler2D mainTexture;
#endif

out vec4 fragColor;

void main() {
  vec4 c = v_color * tint * u_instanceTint;
#ifdef TEXTURED
  c *= texture(mainTexture, v_uv);
#endif
  float fd = u_fogDensity * length(u_cameraPos - v_worldPos);
  fragColor = vec4(mix(u_fogColor, c.rgb, exp(-fd * fd)), c.a);
}
