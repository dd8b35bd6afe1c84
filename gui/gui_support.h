#pragma once
// Small services shared by the controls and the cursor: the application's GUI objects, screen
// quad buffers, state-image names, text anchors and sounds.

#include <cstdint>
#include <memory>
#include <string>

namespace gfx {
class Texture;
class VertexBuffer;
}  // namespace gfx

class GuiManager;
class MouseCursor;
class Texture;
class TextureManager;
class FontManager;
class AnimationManager;

// The application's objects; null without an application.
GuiManager* TheGuiManager();
MouseCursor* TheMouseCursor();
TextureManager* TheTextureManager();
FontManager* TheFontManager();
AnimationManager* TheAnimationManager();

// A write-only buffer for the four vertices of one screen quad (28 bytes each), in the managed
// pool, else the default pool; null without a device or when both fail.
std::unique_ptr<gfx::VertexBuffer> CreateQuadBuffer();

// Vertex alpha byte of an opacity: trunc(255 x alpha), 255 from 1.0 up, 0 at 0 and below.
uint32_t OpacityByte(float alpha);

// Writes one screen quad in strip order bottom-left, top-left, bottom-right, top-right, each
// corner at z 10 and rhw 1 with the colour. Coordinates are the final vertex positions.
int32_t WriteQuad(gfx::VertexBuffer* buffer, float left, float top, float right, float bottom, float uLeft,
                  float vTop, float uRight, float vBottom, uint32_t colour);

// Queues a quad drawn from the buffer with the texture and state preset into the 2D batch.
void QueueBufferQuad(gfx::Texture* texture, gfx::VertexBuffer* buffer, int32_t statePreset,
                     uint32_t addressU = 0);

// The name of a state image: the upper-cased image name cut at the first of ".JPG", ".JPEG",
// ".GIF", ".PNG", ".TGA", ".PCX", ".BMP" found in it, the suffix, then that extension. False
// (and no name) when the name holds none of them.
bool StateImageName(const std::string& imageName, const char* suffix, std::string* out);

// Looks the texture up by name and registers it with the controls' arguments when absent.
int32_t FindOrAddTexture(const std::string& name, int32_t preload, int32_t releaseLevel, int32_t width,
                         int32_t height, int32_t powerOfTwo = 0);
// The texture's device texture when the handle resolves and it can be made, else null.
gfx::Texture* DeviceTextureOf(int32_t handle);
Texture* TextureOf(int32_t handle);
bool GameFileExists(const std::string& name);

// The text anchor of a control: the offset when given, else the alignment rule against the size.
void TextAnchor(const int32_t* offset, int32_t alignH, int32_t alignV, int32_t width, int32_t height,
                int32_t* ax, int32_t* ay);

// Plays a catalogue sound at a screen point (default volume, any variant); -1 plays nothing.
void PlayControlSound(int32_t soundId, float x, float y);

// The device's largest texture width; 2048 when there is no device or it reports none.
int32_t MaxTextureWidth();

// Caret blink period of the platform in milliseconds.
uint32_t CaretBlinkTime();
