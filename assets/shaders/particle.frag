in vec3 v_worldPos;
in vec2 v_uv;
in vec4 v_color;

uniform vec4 tint;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform int u_additive;
uniform sampler2D mainTexture;

out vec4 fragColor;

void main() {
  vec4 c = v_color * tint * texture(mainTexture, v_uv);
  float fd = u_fogDensity * length(u_cameraPos - v_worldPos);
  float fog = exp(-fd * fd);
  if (u_additive != 0) {
    // Additive light fades out in fog instead of turning fog-coloured.
    fragColor = vec4(c.rgb * c.a * fog, 1.0);
  } else {
    fragColor = vec4(mix(u_fogColor, c.rgb, fog), c.a);
  }
}
