#pragma once
// The one object that holds the program together. Its members are specified by several
// subsystems; each subsystem defines its own members in its own folder
// (for example the image-file operations live in image/).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/matrix.h"
#include "core/pack_archive.h"
#include "core/status.h"
#include "core/text_list.h"
#include "platform/gfx_types.h"

namespace gfx {
class Device;
struct Rect;
}
class SceneLoader;
class VertexBufferManager;
class IndexBufferPool;
class MaterialManager;
class Camera;
class SoundSystem;
class SoundEntry;
struct Vector3;
struct SoundSystemDeleter {
    void operator()(SoundSystem* system) const;
};
struct SoundEntryDeleter {
    void operator()(SoundEntry* entry) const;
};
using SoundEntryPtr = std::unique_ptr<SoundEntry, SoundEntryDeleter>;
class SpriteRenderer;
class StateBlockPool;
class Texture;
struct SpriteQuad;
struct SpriteQuadDeleter {
    void operator()(SpriteQuad* quad) const;
};
using SpriteQuadPtr = std::unique_ptr<SpriteQuad, SpriteQuadDeleter>;
class Image;
struct BitmapPixels;
class TextureManager;
class FontManager;
class AnimationManager;

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- File layer -------------------------------------------------------------------
    // Game files are named as the game names them ("sound\\sounds.csv", "DATA\\..."); they are
    // looked up in the packs, then under DATA beside the executable, then under the per-user
    // DATA folder. Everything written goes to the per-user DATA folder. Either slash works and
    // letter case does not matter. A game name longer than 259 characters (with "DATA\\") is
    // found nowhere; an absolute path is used as it is.
    static bool HasDataPrefix(const char* name);
    bool FileExists(const char* name);
    // The whole file; empty (and *size 0) when it is missing or empty.
    std::vector<uint8_t> LoadWholeFile(const char* name, uint32_t* size);
    // "rb" without `raw` reads a pack entry in place: the stream starts at the entry's first
    // byte and runs on to the end of the pack file (BytesLeft gives the entry's remaining bytes).
    FILE* OpenFile(const char* name, const char* mode, uint32_t raw);
    // Like OpenFile, but never a stream inside a pack.
    FILE* OpenDiskFile(const char* name, const char* mode, uint32_t raw);
    // Closes a stream of either open operation, then deletes the packs' temporary copies.
    int32_t CloseFile(FILE* stream);
    int32_t DeletePackTempFiles();
    // A path on disk from which the game file can be opened; never fails for a missing file.
    // Empty only when the name is null or too long to be a game name.
    std::string ResolveFilePath(const char* name);
    // Bytes a reader may still take from the stream: to the end of the entry for a pack
    // stream, to the end of the file otherwise.
    uint64_t BytesLeft(FILE* stream) const;
    // Opens "data.grp" (or the given name) beside the executable as the main pack.
    int32_t OpenPack(const char* fileName);
    PackArchive& MainPack() { return mainPack; }
    PackArchive& SecondPack() { return secondPack; }
    // The paths a game name has beside the executable and in the per-user folder ("" when
    // the name is rejected).
    std::string ExeDataPath(const char* name) const;
    std::string PerUserDataPath(const char* name) const;

    // ---- Options ----------------------------------------------------------------------
    // Reads a key of a profile file found through the file layer; the result lives in one
    // shared buffer that the next call overwrites.
    const char* ReadIniString(const char* fileName, const char* section, const char* key);

    // ---- Text tables --------------------------------------------------------------------
    // Fills both tables from "text_list.dat"; a missing or damaged file keeps what was read.
    int32_t LoadTextList();
    // The text of the first main-table entry with the number; null when there is none.
    const char* GetText(int32_t number) const;
    // The lines of the first second-table entry with the number; null when there is none.
    const std::vector<std::string>* GetTextLines(int32_t number) const;
    std::vector<std::unique_ptr<TextListEntry>>& TextTable() { return textTable; }
    std::vector<std::unique_ptr<TextListEntry>>& LineTable() { return lineTable; }

    // ---- Graphics device (created by the application frame; tests set their own) --------
    gfx::Device* GetDevice() const { return device; }
    void SetDevice(gfx::Device* newDevice) { device = newDevice; }
    // 1 during a frame in which the device was found lost or in need of a reset.
    int32_t IsDeviceLost() const { return deviceLost; }
    void SetDeviceLost(int32_t lost) { deviceLost = lost; }

    // ---- 2D quad batch ----------------------------------------------------------------------
    // Quads queued during a frame are drawn after the 3D pass in queue order, each from a pool
    // buffer of its own, and freed at the end of the following frame. Defined in
    // render/application_batch.cpp.
    // Takes the record over and copies its vertices into the next pool buffer (unless it brings
    // its own buffer); null does nothing. Returns 0.
    int32_t QueueQuad(SpriteQuadPtr quad);
    // Creates pool buffers until the pool holds count of them. Returns 0.
    int32_t ReserveQuadBuffers(int32_t count);
    // Drops the device buffers of the spare buffer and of every pool buffer; handles stay.
    int32_t ReleaseBatchBuffers();
    // Makes sure the spare buffer exists, sized for one quad, without a device buffer.
    int32_t RestoreBatchBuffer();
    // Draws the frame's queue in order (inside the scene, after the 3D pass): one preset
    // application per run of equal presets, one SetTexture per texture change.
    int32_t DrawQuadBatch();
    // Frees the previous frame's records, keeps this frame's as the previous ones and restarts
    // the pool at slot 0.
    int32_t RetireQuadBatch();
    // Frees the records of both queues and forgets the pool (shut-down, before the vertex
    // buffer manager deletes the buffers).
    void FreeQuadBatch();
    // Glyphs of the fonts: a texel rectangle of the texture, colour 0x00BBGGRR, alpha 0..1.
    // kStatusFail without a device, a rectangle or a texture. The Draw forms and the scaled
    // queue form go through the screen renderer (the ScreenManager).
    int32_t DrawGlyph(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                      const gfx::Rect* rect, uint32_t colour, float alpha);
    int32_t DrawGlyphScaled(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                            const gfx::Rect* rect, uint32_t colour, float alpha, float angle);
    int32_t QueueGlyphScaled(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                             const gfx::Rect* rect, uint32_t colour, float alpha, float angle);
    int32_t QueueGlyph(int32_t statePreset, float x, float y, float width, float height, Texture* texture,
                       const gfx::Rect* rect, uint32_t colour, float alpha);
    // The sprite renderer of the ScreenManager, which registers itself here.
    void SetScreenRenderer(SpriteRenderer* renderer) { screenRenderer = renderer; }
    SpriteRenderer* GetScreenRenderer() const { return screenRenderer; }
    const std::vector<SpriteQuadPtr>& GetQueuedQuads() const { return frameQueue; }
    const std::vector<SpriteQuadPtr>& GetPreviousQuads() const { return previousQueue; }
    const std::vector<int32_t>& GetQuadBufferPool() const { return quadBufferPool; }
    int32_t GetNextPoolSlot() const { return nextPoolSlot; }
    int32_t GetBatchSpareBuffer() const { return batchSpareBuffer; }
    // A retired record for reuse by the next quad (its storage only), or null.
    SpriteQuadPtr TakeSpareQuad();

private:
    std::vector<SpriteQuadPtr> frameQueue;
    std::vector<SpriteQuadPtr> previousQueue;
    std::vector<SpriteQuadPtr> spareQuads;  // retired records kept for the next frame's quads
    std::vector<int32_t> quadBufferPool;  // VertexBufferManager handles, 4 vertices of layout 2
    int32_t nextPoolSlot = 0;
    int32_t batchSpareBuffer = -1;
    SpriteRenderer* screenRenderer = nullptr;

public:

    // ---- Device queries of the textures (stand-ins until the application frame lands) ------
    // The transparent colour key, 0x00BBGGRR (default magenta). Always 0.
    int32_t SetColorKey(uint32_t colour);
    uint8_t GetColorKeyRed() const { return colorKeyRed; }
    uint8_t GetColorKeyGreen() const { return colorKeyGreen; }
    uint8_t GetColorKeyBlue() const { return colorKeyBlue; }
    // The display mode's format; A8R8G8B8 without a device.
    gfx::Format GetDisplayFormat() const;
    uint32_t GetMultiSampleType() const;
    // The device's caps (all zero without a device).
    gfx::Caps GetDeviceCaps() const;

    // ---- Managers -------------------------------------------------------------------------
    // Owned by the application, built in this order and destroyed in reverse; each subsystem
    // adds its own here (forward-declared) and constructs it in application.cpp.
    SceneLoader& GetSceneLoader() { return *sceneLoader; }
    VertexBufferManager& GetVertexBufferManager() { return *vertexBufferManager; }
    IndexBufferPool& GetIndexBufferPool() { return *indexBufferPool; }
    MaterialManager& GetMaterialManager() { return *materialManager; }
    Camera& GetCamera() { return *camera; }
    StateBlockPool& GetStateBlockPool() { return *stateBlockPool; }
    TextureManager& GetTextureManager() { return *textureManager; }
    FontManager& GetFontManager() { return *fontManager; }
    AnimationManager& GetAnimationManager() { return *animationManager; }

    // ---- Rendering support (defaults until the application frame provides them) ---------
    // 1 when the device can hold a resource of the type in the format (format and resource
    // type as the device numbers them); 0 without a device.
    int32_t IsFormatSupported(uint32_t format, uint32_t resourceType, uint32_t usage) const;
    // Test hook: formats IsFormatSupported refuses.
    void SetUnsupportedFormats(std::vector<uint32_t> formats) { unsupportedFormats = std::move(formats); }
    // The identity matrix: the world transform of the 3D passes and the matrix of an empty track.
    const Matrix4& GetIdentityMatrix() const { return identityMatrix; }
    // Diffuse and ambient white, specular and emissive black, power 0.
    const gfx::Material& GetDefaultMaterial() const { return defaultMaterial; }
    // Vertical field of view of the 3D scene: 60 degrees, in radians.
    float GetFieldOfView() const { return 60.0f * 3.14159265358979f / 180.0f; }
    // The device's number of active lights; 1 when it reports none (or there is no device).
    int32_t GetMaxActiveLights() const;
    // Application time in milliseconds, fixed for a frame.
    uint32_t GetTime() const { return applicationTime; }
    void SetTime(uint32_t time) { applicationTime = time; }

    // ---- Sound ----------------------------------------------------------------------------
    // The sound system and the sound catalogue, defined in sound/. The catalogue is kept sorted
    // by name; a sound id is an index into it.
    SoundSystem* GetSoundSystem();
    void LoadSoundCatalogue();
    int32_t FindSound(const char* name) const;
    void InsertSoundEntry(SoundEntryPtr entry);
    void SortSoundEntries();
    SoundEntry* GetSoundEntry(int32_t soundId) const;
    int32_t GetSoundEntryCount() const { return static_cast<int32_t>(soundEntries.size()); }
    // Plays a variant of a catalogue sound panned by the screen point; loop -1 takes the
    // variant's flag, key -1 any variant, strict 1 plays nothing for a key no variant has.
    // Returns the voice (or stream) id, -1 when nothing plays.
    int32_t PlaySound(int32_t soundId, const Vector3& position, int32_t loop = -1, int32_t key = -1,
                      int32_t strict = 0);
    int32_t PlayMusic(int32_t soundId, const Vector3& position, int32_t loop = -1, int32_t key = -1,
                      int32_t strict = 0);
    int32_t GetSoundSampleId(int32_t soundId, int32_t key, int32_t strict);
    float GetSoundLength(int32_t soundId);
    // Stand-ins until the application frame provides them: back-buffer size and state.
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetState() const { return state; }
    void SetFrameStandIns(int32_t newWidth, int32_t newHeight, int32_t newState) {
        width = newWidth;
        height = newHeight;
        state = newState;
    }

private:
    std::unique_ptr<SoundSystem, SoundSystemDeleter> soundSystem;
    std::vector<SoundEntryPtr> soundEntries;
    int32_t width = 1024;
    int32_t height = 768;
    int32_t state = -1;

public:
    // ---- Image files ----
    // Decodes a game image file read through the file layer; the format follows the name's
    // extension (".JPG"/".JPEG", ".GIF", ".TGA", ".PCX", ".PNG", otherwise BMP). Null when the
    // file is missing or does not decode.
    std::unique_ptr<Image> LoadImageFile(const char* fileName);
    // Writes a surface copy to the per-user DATA folder as BMP, JPEG, GIF or TGA by the name's
    // extension (".PNG" names get BMP data; ".PCX" fails). 0 or kStatusFail.
    int32_t SaveBitmapFile(const char* fileName, const BitmapPixels* bitmap);

    // ---- Window and cursor (filled in by the application frame) -------------------------
    // Stand-in: keeps the system cursor's display counter and returns it.
    int32_t ShowSystemCursor(int32_t show);
    // Stand-in: the display choice the frame will keep (full screen, adapter, device, mode).
    int32_t GetDisplaySettings(int32_t* fullScreen, int32_t* adapter, int32_t* device, int32_t* mode) const;

  private:
    gfx::Device* device = nullptr;
    int32_t deviceLost = 0;
    std::vector<uint32_t> unsupportedFormats;
    Matrix4 identityMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    gfx::Material defaultMaterial{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    uint32_t applicationTime = 0;

    // Managers, in construction order.
    std::unique_ptr<SceneLoader> sceneLoader;
    std::unique_ptr<VertexBufferManager> vertexBufferManager;
    std::unique_ptr<IndexBufferPool> indexBufferPool;
    std::unique_ptr<MaterialManager> materialManager;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<StateBlockPool> stateBlockPool;
    uint8_t colorKeyRed = 255;
    uint8_t colorKeyGreen = 0;
    uint8_t colorKeyBlue = 255;
    FILE* OpenFromFolders(const char* name, const char* mode) const;

    std::vector<std::unique_ptr<TextListEntry>> textTable;
    std::vector<std::unique_ptr<TextListEntry>> lineTable;
    PackArchive mainPack;
    PackArchive secondPack;
    char iniBuffer[256] = {};

    // Window stand-in state.
    int32_t cursorDisplayCounter = 0;
    int32_t fullScreenFlag = 1;
    int32_t adapterIndex = 0;
    int32_t deviceIndex = 0;
    int32_t modeIndex = 0;

    // Managers, in construction order.
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<FontManager> fontManager;
    std::unique_ptr<AnimationManager> animationManager;
};

// The global application pointer: set by the first Application constructed, cleared by its
// destructor.
extern Application* g_Application;
