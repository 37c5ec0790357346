// The 3-D image to the output, filtered to the output's size: one tap a pixel.
#ifdef GL_ES
#define NOPERSPECTIVE
#else
#define NOPERSPECTIVE noperspective
#endif
NOPERSPECTIVE in vec2 v_uv;
uniform sampler2D u_scene;
out vec4 fragColor;

void main() { fragColor = vec4(texture(u_scene, v_uv).rgb, 1.0); }
