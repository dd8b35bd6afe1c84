#pragma once
// The one object that holds the program together: the window, the display system and the
// graphics device with the list of adapters, devices and modes, the resource managers, the
// pack archives, the player records of "settings.dat", the application state and clocks, and
// the 2D quad batch of the frame. One static instance exists (game/globals.cpp); every other
// part reaches it through g_Application.
//
// core/ defines the object itself, the file layer, the display modes, the device and the
// clock, and passes the glyph operations on to render/'s GlyphRenderer. The other members are
// defined beside what they use, each file including only its folder and those below: the
// image-file operations and the image managers (image/), the 2D batch, the render managers and
// the glyph drawing (render/), the sound system and catalogue (sound/), the GUI managers (gui/),
// "settings.dat" and the one-time resources (flow/), and what needs every folder (game/): the
// create step and the shut-down, the frame, the states, the message handler and the
// device-object broadcasts. The managers and records of the folders above core are held through
// OpaquePtr, so core frees them without knowing their types.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/display_modes.h"
#include "core/matrix.h"
#include "core/opaque_ptr.h"
#include "core/pack_archive.h"
#include "core/status.h"
#include "core/text_list.h"
#include "platform/files.h"
#include "platform/gfx_types.h"
#include "platform/messages.h"

namespace gfx {
class Device;
class DisplaySystem;
struct Rect;
}  // namespace gfx
namespace platform {
class Window;
}
class SceneLoader;
class VertexBufferManager;
class IndexBufferPool;
class MaterialManager;
class Camera;
class SoundSystem;
class SoundEntry;
struct Vector3;
using SoundEntryPtr = OpaquePtr<SoundEntry>;
class SpriteRenderer;
class StateBlockPool;
struct StatePresetSettings;
class Texture;
struct SpriteQuad;
using SpriteQuadPtr = OpaquePtr<SpriteQuad>;
class Image;
struct BitmapPixels;
class TextureManager;
class FontManager;
class AnimationManager;
class MouseCursor;
class GuiManager;
class PlayerProfile;
class LevelBestRecord;
class ScoreRecord;

// Application states.
enum AppState : int32_t {
    kStateNone = -1,
    kStateLogos = 0,
    kStateLoading = 1,
    kStateReload = 3,
    kStateGame = 6,
};

// How the Application's glyph operations draw: through the 2D batch and the screen renderer of
// render/, which installs it with its managers (Application::CreateRenderManagers). Each has the
// arguments and result of the Application operation of the same name.
class GlyphRenderer {
  public:
    virtual ~GlyphRenderer() = default;
    virtual int32_t DrawGlyph(int32_t blendMode, float x, float y, float width, float height,
                              Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha) = 0;
    virtual int32_t DrawGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                    Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha,
                                    float angle) = 0;
    virtual int32_t QueueGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                     Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha,
                                     float angle) = 0;
    virtual int32_t QueueGlyph(int32_t statePreset, float x, float y, float width, float height,
                               Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha) = 0;
};

// The GUI controls (indices into the GuiManager's top-level list) that belong to one state.
struct StateControlList {
    int32_t state = -1;
    std::vector<int32_t> controls;
};

class Application {
  public:
    // ---- Start-up and shut-down -------------------------------------------------------
    // Display system, enumeration, "data.grp", "settings.dat", window and display size,
    // window, sound, device, one-time resources, render states, logo state. 0, or kStatusFail
    // after shutting down again (with a message box when there is no display system or no
    // usable adapter and mode).
    // Declared first, Create is the class's key function: the table of virtual operations is
    // emitted where it is defined, in the top folder (game/application_create.cpp), from where
    // it names the members of every folder below (a test binary below the top folder defines
    // it in tests/standin).
    virtual int32_t Create(void* instance = nullptr, void* previousInstance = nullptr,
                           const char* commandLine = nullptr, int32_t showCommand = 0);
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Releases everything; flag 0 also saves "settings.dat" (when the create step got that far)
    // and destroys the window, flag 1 is the window telling that it is being destroyed. Every
    // step tolerates having run before. Returns 0.
    virtual int32_t Shutdown(int32_t windowDestroyed);
    virtual int32_t DestroyManagers();
    virtual int32_t OnDestroyManagers();
    virtual int32_t InitScene();
    // The one-time resources (text tables, fonts, logos, loading panels, state control lists);
    // defined with the game flow.
    virtual int32_t InitResources();
    int32_t SetColorKey(uint32_t colour);
    // Width and height for the options and the screen (1024 x 768 clamped to the screen, at
    // least 800 x 600; 1280 x 720 in full-screen mode on a screen wider than 3:2; 800 x 600 in
    // low-detail mode), before the display-mode search.
    void ChooseWindowSize();
    // The create step's display system; the two message boxes come from here and Enumerate.
    int32_t CreateDisplaySystem();

    // ---- "settings.dat" (flow/application_settings.cpp) --------------------------------
    // Reads the file when its last 28 bytes are the trailer phrase: profiles, current profile
    // index, best records, score records, options. Every count and string is bounded by the
    // bytes before the trailer; the read stops at the first record that does not fit and keeps
    // the complete ones. Returns 1 when the file was valid.
    int32_t LoadSettings();
    // Writes the file in the per-user DATA folder through a temporary file renamed over the
    // old one. kStatusFail when it cannot be written (the old file is then untouched).
    int32_t SaveSettings();
    // Appends the five default score records (10000, 5000, 1000, 300, 10).
    void AddDefaultScoreRecords();
    // ---- Player profiles (flow/application_profiles.cpp) ---------------------------------
    // Appends a profile with a copy of the name; returns its index. The current one stays.
    int32_t AddProfile(const char* name);
    // Makes the profile current (an index outside the list leaves none), takes its book and
    // its volumes into the options and the options panel's sliders.
    void SelectProfile(int32_t index);
    // 1 when a profile has exactly that name.
    int32_t ProfileNameExists(const char* name) const;
    // The progress copies of a named profile, through the game world; nothing otherwise.
    void SaveProfileProgress(int32_t index);
    void DeleteProfileProgress(int32_t index);
    // Deletes the progress copies, retires the name in the score table and removes the
    // profile; the current index is not adjusted.
    void DeleteProfile(int32_t index);
    // Every score record of exactly that name is renamed 0x7F name 0x7F.
    void RetireScoreName(const char* name);
    // Appends level-best records until there are 50.
    void EnsureLevelBestRecords();
    LevelBestRecord* GetLevelBestRecord(int32_t index) const;
    ScoreRecord* GetScoreRecord(int32_t index) const;
    // Pairs B and C keep the smaller value, pair A the larger; a replaced pair takes the name.
    LevelBestRecord* UpdateLevelBestRecord(int32_t index, const char* name, int32_t valueB, int32_t valueC,
                                           int32_t valueA);
    // Places the score in the descending table; the position, or -1 when nothing changed.
    int32_t InsertScore(const char* name, int32_t value, int32_t force);

    // ---- Render-state presets (flow/application_presets.cpp) ------------------------------
    // Records the five state blocks (2D blended, 2D point-filtered, 2D opaque, 2D additive, 3D)
    // with the 2D ambient grey of the brightness; leaves the device in the 3D state. 0.
    int32_t CreateRenderPresets(float red, float green, float blue);
    // The device's side of the presets (lights, texture caps, aspect, field of view, material,
    // and the camera that sets projection and view), for both recordings (render/).
    void FillPresetSettings(StatePresetSettings& settings);
    int32_t GetProfileCount() const { return static_cast<int32_t>(profiles.size()); }
    int32_t GetCurrentProfileIndex() const { return currentProfile; }
    PlayerProfile* GetProfile(int32_t index) const;
    std::vector<OpaquePtr<PlayerProfile>>& Profiles() { return profiles; }
    std::vector<OpaquePtr<LevelBestRecord>>& BestRecords() { return bestRecords; }
    std::vector<OpaquePtr<ScoreRecord>>& ScoreRecords() { return scoreRecords; }

    // ---- Run loop and frame -------------------------------------------------------------
    // Pumps messages and runs frames until the quit message; returns its exit code.
    virtual int32_t Run();
    // Tests the device (lost: skip the frame; needs a reset: re-create it and reload), then
    // updates, draws and presents one frame. A negative result makes Run destroy the window.
    int32_t RunFrame();
    virtual int32_t BeginFrame();
    virtual int32_t UpdateAndRender();
    virtual int32_t EndFrame();
    virtual int32_t Render();
    virtual int32_t RenderPrePass();
    virtual int32_t RenderScene(uint32_t time, gfx::Device* device);
    virtual int32_t RenderWorldPrePass(uint32_t time, gfx::Device* device);
    virtual int32_t OnBeforeFrame(uint32_t time, gfx::Device* device);
    virtual int32_t RenderOverlay(uint32_t time, gfx::Device* device);
    virtual int32_t Update(uint32_t time, gfx::Device* device);
    virtual int32_t LateUpdate(uint32_t time, gfx::Device* device);
    virtual int32_t OnAfterFrame(uint32_t time, gfx::Device* device);
    virtual uint32_t GetClearColor();
    // Application time in milliseconds: the tick count minus the paused time, fixed for a frame.
    uint32_t GetTime() const { return applicationTime; }
    // Nested pause of the application clock; returns the new pause count.
    int32_t PauseClock();
    void ResumeClock();
    int32_t GetPauseCount() const { return pauseCount; }
    // 1 during a frame in which the device was found lost or in need of a reset.
    int32_t IsDeviceLost() const { return deviceLost; }
    // A nonzero flag closes the window after the current frame.
    void RequestQuit(int32_t flag) { quitRequest = flag; }
    int32_t GetQuitRequest() const { return quitRequest; }
    // Elapsed milliseconds of the last update / 40, at most 1.5; 0 before the first update.
    float GetFrameFactor() const { return frameFactor; }
    float GetFrameRate() const;
    int32_t GetFrameCount() const { return frameCount; }
    // The processor clock in MHz from /proc/cpuinfo, 0 when it is not there.
    uint32_t MeasureCpuClock();

    // ---- States, logos and loading panels -------------------------------------------------
    int32_t GetState() const { return state; }
    int32_t GetSavedState() const { return savedState; }
    // Enters the state (negative values are ignored): entry actions, sound, panels, clocks.
    void SwitchState(int32_t newState);
    std::vector<std::unique_ptr<StateControlList>>& StateControlLists() { return stateControls; }
    // Appends a GuiManager index to the list of the state (0..7); ignored otherwise.
    void AddStateControl(int32_t stateNumber, int32_t controlIndex);
    // The image of a logo: "logo%02i.jpg" numbered from 1, "default_logo%02i.jpg" for the
    // first two when their own file is missing.
    std::string LogoImageName(int32_t logoIndex);
    int32_t AddPanelId(int32_t id);
    int32_t GetPanelCount() const { return static_cast<int32_t>(panelIds.size()); }
    int32_t GetPanelId(int32_t index) const;

    // ---- Window messages, input and window mode -------------------------------------------
    virtual platform::MessageResult HandleMessage(platform::Window* window, platform::MessageKind message,
                                                  platform::WParam wParam, platform::LParam lParam);
    virtual int32_t OnMouseMove(int32_t x, int32_t y);
    virtual int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnMouseUp(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnKeyDown(uint16_t key);
    virtual int32_t OnKeyUp(uint16_t key);
    virtual int32_t OnChar(uint8_t character);
    // Switches between window and full-screen mode (and applies the low-detail option) by
    // re-creating the device; 0, or kStatusFail when the device cannot be re-created.
    int32_t SetFullscreen(int32_t fullScreen);
    int32_t RestoreWindowFrame();
    // Shows or hides the system cursor whatever the display counter was; returns the counter.
    int32_t ShowSystemCursor(int32_t show);
    platform::Window* GetWindow() const { return window; }
    int32_t IsActive() const { return active; }
    int32_t IsMouseInWindow() const { return mouseInWindow; }

    // ---- Display system, adapters and display modes ----------------------------------------
    int32_t Enumerate();
    virtual int32_t ChooseDisplayMode(DisplayChoice* choice);
    virtual int32_t LoadDisplaySettings(DisplayChoice* choice);
    virtual int32_t AcceptDisplayMode(const gfx::DisplayMode* mode);
    virtual int32_t AcceptDevice(const gfx::Caps* caps, uint32_t behaviorFlags, gfx::Format format);
    int32_t CanRunWindowed(int32_t adapter, int32_t device) const;
    // The current mode's format; A8R8G8B8 when the choice does not resolve.
    gfx::Format GetDisplayFormat() const;
    uint32_t GetMultiSampleType() const;
    // 1 when a resource of the type and usage can have the format on the current device type.
    int32_t IsFormatSupported(uint32_t format, uint32_t resourceType, uint32_t usage) const;
    int32_t GetDisplaySettings(int32_t* fullScreen, int32_t* adapter, int32_t* device, int32_t* mode) const;
    int32_t FindDepthFormat(uint32_t adapter, gfx::DeviceType type, gfx::Format format,
                            gfx::Format* depth) const;
    const std::vector<std::unique_ptr<AdapterRecord>>& Adapters() const { return adapters; }
    // The record at the current indices; null when they do not resolve.
    const ModeRecord* CurrentMode() const;
    const DeviceRecord* CurrentDevice() const;
    gfx::DisplaySystem* GetDisplaySystem() const { return displaySystem.get(); }

    // ---- Device objects, render states and gamma -------------------------------------------
    int32_t CreateDevice();
    int32_t ApplyGamma();
    virtual int32_t InitRenderStates();
    virtual int32_t OnInitRenderStates();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t OnInvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    virtual int32_t OnRestoreDeviceObjects();
    // Vertical field of view of the 3D scene: 60 degrees, in radians.
    float GetFieldOfView() const { return 60.0f * 3.14159265358979f / 180.0f; }
    // The device's number of active lights; 1 when it reports none (or there is no device).
    int32_t GetMaxActiveLights() const;
    gfx::Device* GetDevice() const { return device; }
    // Test hook: draws through a device of the caller's (not owned); its caps become the
    // stored caps. Null forgets it.
    void SetDevice(gfx::Device* newDevice);
    // The caps stored at the device's creation (all zero before).
    gfx::Caps GetDeviceCaps() const { return deviceCaps; }
    const gfx::PresentParameters& GetPresentParameters() const { return presentParams; }
    const gfx::SurfaceDesc& GetBackBufferDesc() const { return backBufferDesc; }
    // The identity matrix: the world transform of the 3D passes and the matrix of an empty track.
    const Matrix4& GetIdentityMatrix() const { return identityMatrix; }
    // Diffuse and ambient white, specular and emissive black, power 0.
    const gfx::Material& GetDefaultMaterial() const { return defaultMaterial; }

    // ---- Size and mode -------------------------------------------------------------------
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t IsWideScreen() const { return wideScreen; }
    int32_t IsFullscreen() const { return fullScreen; }
    int32_t IsLowDetail() const { return lowDetail; }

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
    // Reads as fread(out, 1, count, stream) does; a pack entry's bytes come straight from the
    // pack file, not through the stream's buffer.
    size_t ReadStream(FILE* stream, void* out, size_t count);
    // Opens "data.grp" (or the given name) beside the executable as the main pack.
    int32_t OpenPack(const char* fileName);
    PackArchive& MainPack() { return mainPack; }
    PackArchive& SecondPack() { return secondPack; }
    // The paths a game name has beside the executable and in the per-user folder ("" when
    // the name is rejected). `afterMiss`: the path given before does not exist, so the kept
    // folder listings on the way are checked against the folders first. PerUserDataPath is
    // where a write goes: it creates the per-user folder and its data folder when missing (the
    // file layer's own look-ups create nothing).
    std::string ExeDataPath(const char* name, bool afterMiss = false) const;
    std::string PerUserDataPath(const char* name, bool afterMiss = false) const;
    // The folders' kept listings by which names are resolved; whoever creates, renames or
    // deletes a file below the data folders tells them (the file layer's writes and AtomicFile
    // do).
    platform::FolderListings& Listings() const { return folderListings; }
    // A file the game saves (settings, progress) could not be written at `path` for the errno
    // `error` (0: not known): the first time in the application's life, a message box tells the
    // player where and why, and that the game goes on (during the shut-down: that this session's
    // play is lost) and what was saved before stays; later failures say nothing more.
    void ReportSaveFailure(const std::string& path, int error);
    // Finds out at start-up whether the saves can be written, by saving a probe file of a save's
    // size in the per-user data folder: where not, ReportSaveFailure names the folder.
    void CheckSaveFolder();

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

    // ---- 2D quad batch (render/application_batch.cpp) --------------------------------------
    // Quads queued during a frame are drawn after the 3D pass in queue order, each from a pool
    // buffer of its own, and freed at the end of the following frame.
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
    // kStatusFail without a device, a rectangle or a texture, and without the render managers'
    // glyph renderer. The Draw forms and the scaled queue form go through the screen renderer
    // (the ScreenManager).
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

    // ---- Colour key of the textures ----------------------------------------------------
    uint8_t GetColorKeyRed() const { return colorKeyRed; }
    uint8_t GetColorKeyGreen() const { return colorKeyGreen; }
    uint8_t GetColorKeyBlue() const { return colorKeyBlue; }

    // ---- Managers -------------------------------------------------------------------------
    // Owned by the application, built by its constructor in this order and destroyed by its
    // destructor in reverse order: TextureManager, FontManager, AnimationManager, MouseCursor,
    // GuiManager, SceneLoader, VertexBufferManager, IndexBufferPool, MaterialManager, Camera,
    // StateBlockPool, SoundSystem.
    // The constructor calls CreateManagers, which the top folder defines (game/): the screen
    // manager as screen renderer when it exists, then each folder's managers in table order. A
    // test binary below the top folder builds only those of the folders it links (tests/standin);
    // the others are absent (GetSoundSystem gives null).
    void CreateManagers();
    // Each folder builds its own. image/: TextureManager, FontManager, AnimationManager.
    void CreateImageManagers();
    // gui/: MouseCursor, GuiManager.
    void CreateGuiManagers();
    // render/: SceneLoader, VertexBufferManager, IndexBufferPool, MaterialManager, Camera,
    // StateBlockPool, and the glyph renderer.
    void CreateRenderManagers();
    // sound/: the SoundSystem, which becomes the camera's sound listener when the camera exists.
    void CreateSoundSystem();
    TextureManager& GetTextureManager() { return *textureManager; }
    FontManager& GetFontManager() { return *fontManager; }
    AnimationManager& GetAnimationManager() { return *animationManager; }
    MouseCursor& GetMouseCursor() { return *mouseCursor; }
    GuiManager& GetGuiManager() { return *guiManager; }
    SceneLoader& GetSceneLoader() { return *sceneLoader; }
    VertexBufferManager& GetVertexBufferManager() { return *vertexBufferManager; }
    IndexBufferPool& GetIndexBufferPool() { return *indexBufferPool; }
    MaterialManager& GetMaterialManager() { return *materialManager; }
    Camera& GetCamera() { return *camera; }
    StateBlockPool& GetStateBlockPool() { return *stateBlockPool; }
    SoundSystem* GetSoundSystem() { return soundSystem.get(); }

    // ---- Sound catalogue (sound/) -----------------------------------------------------------
    // The catalogue is kept sorted by name; a sound id is an index into it.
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

    // ---- Image files (image/) -----------------------------------------------------------------
    // Decodes a game image file read through the file layer; the format follows the name's
    // extension (".JPG"/".JPEG", ".GIF", ".TGA", ".PCX", ".PNG", otherwise BMP). Null when the
    // file is missing or does not decode.
    std::unique_ptr<Image> LoadImageFile(const char* fileName);
    // The bytes LoadImageFile decodes, and the format it decodes them as; empty when the file is
    // missing or the name too long.
    std::vector<uint8_t> LoadImageFileBytes(const char* fileName, int32_t* format);
    // Writes a surface copy to the per-user DATA folder as BMP, JPEG, GIF or TGA by the name's
    // extension (".PNG" names get BMP data; ".PCX" fails). 0 or kStatusFail.
    int32_t SaveBitmapFile(const char* fileName, const BitmapPixels* bitmap);

    // ---- Screen-manager services until the game flow provides them ----------------------
    // Throws one spark of the screen manager at a screen point with the opacity; nothing until
    // a thrower is installed.
    void SpawnSpark(float x, float y, float opacity) {
        if (sparkThrower) sparkThrower(x, y, opacity);
    }
    void SetSparkThrower(std::function<void(float, float, float)> thrower) {
        sparkThrower = std::move(thrower);
    }

    // ---- Test hooks ---------------------------------------------------------------------------
    // Formats IsFormatSupported refuses while no display system exists (the tests that draw
    // through a device of their own).
    void SetUnsupportedFormats(std::vector<uint32_t> formats) { unsupportedFormats = std::move(formats); }
    void SetTime(uint32_t time) { applicationTime = time; }
    void SetDeviceLost(int32_t lost) { deviceLost = lost; }
    void SetFrameFactor(float factor) { frameFactor = factor; }
    // Test hook: the back-buffer size and the application state, set directly.
    void SetFrameForTesting(int32_t newWidth, int32_t newHeight, int32_t newState) {
        width = newWidth;
        height = newHeight;
        state = newState;
    }
    void SetWideScreenForTesting(int32_t wide) { wideScreen = wide; }

  private:
    // Frame pieces.
    void DrawCursor(uint32_t time);
    int32_t RenderMagnifierPass();
    void UpdateFrameStatistics();
    // The per-state work of Update: logos, staged loading, reload.
    void UpdateLogos();
    void UpdateLoading();
    void UpdateReload();
    int32_t RenderLoadingScene(uint32_t time, gfx::Device* device);
    // After a device re-creation: back to the loading state, or into the reload state.
    void EnterReloadAfterReset();
    void ReleaseDevice();
    void ReadBackBufferDesc();
    void ReadClientRect();
    // Applies the window style: full screen at the back-buffer size, or a window of that size.
    // False when the display did not give the window the whole screen.
    bool ApplyWindowStyle();
    // After a refused full-screen request: window mode at the size window mode chooses, in a
    // mode a windowed device can show.
    void FallBackToWindowMode();
    // The size rules of ChooseWindowSize for the current full-screen flag and the screen.
    void ChooseSizeForMode();
    // Takes the mode ChooseDisplayMode picks (full screen where the device cannot run windowed),
    // then that mode's size and the wide-screen flag.
    void ApplyChosenDisplayMode();
    void MouseEntry();
    void FreeEnumeration();
    // The search of ChooseDisplayMode for the current width and height.
    int32_t FindMode(DisplayChoice* choice) const;
    FILE* OpenFromFolders(const char* name, const char* mode) const;
    // PerUserDataPath for a look-up: nothing is created.
    std::string PerUserLookupPath(const char* name, bool afterMiss) const;
    // The per-user path of an accepted relative name below the per-user folder `folder`.
    std::string UserDataPathBelow(std::string folder, const char* name, bool afterMiss) const;
    // Opens the per-user DATA path with a writing mode; the new file joins its folder's listing.
    FILE* OpenForWriting(const char* name, const char* mode);

    // ---- Members in the order of the object ----
    int32_t lowDetail = 0;
    int32_t mouseInWindow = 0;
    int32_t active = 1;
    float frameFactor = 0.0f;
    std::vector<OpaquePtr<LevelBestRecord>> bestRecords;
    std::vector<OpaquePtr<ScoreRecord>> scoreRecords;
    std::vector<OpaquePtr<PlayerProfile>> profiles;
    std::vector<std::unique_ptr<TextListEntry>> textTable;
    std::vector<std::unique_ptr<TextListEntry>> lineTable;
    std::vector<std::unique_ptr<StateControlList>> stateControls;
    int32_t deviceLost = 0;
    uint32_t applicationTime = 0;
    uint32_t lastUpdateTime = 0;
    int32_t batchSpareBuffer = -1;
    int32_t savedState = kStateNone;
    int32_t state = kStateNone;
    int32_t pauseCount = 0;
    uint32_t pauseStart = 0;
    uint32_t pausedTotal = 0;
    uint8_t colorKeyRed = 255;
    uint8_t colorKeyGreen = 0;
    uint8_t colorKeyBlue = 255;
    uint32_t windowStyle = 0;
    platform::Window* window = nullptr;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    // The screen size, read at construction and with every size choice.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t width = 1024;
    int32_t height = 768;
    int32_t fullScreen = 1;
    int32_t adapterIndex = 0;
    int32_t deviceIndex = 0;
    int32_t modeIndex = 0;
    std::vector<std::unique_ptr<AdapterRecord>> adapters;
    std::unique_ptr<gfx::DisplaySystem> displaySystem;
    std::unique_ptr<gfx::Device> ownedDevice;
    gfx::Device* device = nullptr;
    gfx::PresentParameters presentParams;
    gfx::Caps deviceCaps;
    uint32_t behaviorFlags = 0;
    gfx::SurfaceDesc backBufferDesc;
    uint32_t clearColor = 0;
    std::string windowTitle = "Vellumora";
    std::string className = "Vellumora";
    PackArchive mainPack;
    PackArchive secondPack;
    mutable platform::FolderListings folderListings;
    bool saveFailureReported = false;
    // Set by the shut-down: what fails to save then is this session's play.
    bool shuttingDown = false;
    int32_t quitRequest = 0;
    int32_t currentProfile = -1;
    std::vector<int32_t> panelIds;
    std::vector<SpriteQuadPtr> frameQueue;
    std::vector<SpriteQuadPtr> previousQueue;
    std::vector<SpriteQuadPtr> spareQuads;  // retired records kept for the next frame's quads
    std::vector<int32_t> quadBufferPool;    // VertexBufferManager handles, 4 vertices of layout 2
    int32_t nextPoolSlot = 0;
    std::vector<SoundEntryPtr> soundEntries;
    int32_t frameCount = 0;
    int32_t frameTimeTotal = 0;
    std::vector<uint32_t> frameTicks;
    int32_t wideScreen = 0;
    Matrix4 identityMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    gfx::Material defaultMaterial{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    char iniBuffer[256] = {};
    SpriteRenderer* screenRenderer = nullptr;
    std::vector<uint32_t> unsupportedFormats;
    std::function<void(float, float, float)> sparkThrower;
    std::unique_ptr<GlyphRenderer> glyphRenderer;

    // Managers, in the order of the table.
    OpaquePtr<TextureManager> textureManager = EmptyOpaquePtr<TextureManager>();
    OpaquePtr<FontManager> fontManager = EmptyOpaquePtr<FontManager>();
    OpaquePtr<AnimationManager> animationManager = EmptyOpaquePtr<AnimationManager>();
    OpaquePtr<MouseCursor> mouseCursor = EmptyOpaquePtr<MouseCursor>();
    OpaquePtr<GuiManager> guiManager = EmptyOpaquePtr<GuiManager>();
    OpaquePtr<SceneLoader> sceneLoader = EmptyOpaquePtr<SceneLoader>();
    OpaquePtr<VertexBufferManager> vertexBufferManager = EmptyOpaquePtr<VertexBufferManager>();
    OpaquePtr<IndexBufferPool> indexBufferPool = EmptyOpaquePtr<IndexBufferPool>();
    OpaquePtr<MaterialManager> materialManager = EmptyOpaquePtr<MaterialManager>();
    OpaquePtr<Camera> camera = EmptyOpaquePtr<Camera>();
    OpaquePtr<StateBlockPool> stateBlockPool = EmptyOpaquePtr<StateBlockPool>();
    OpaquePtr<SoundSystem> soundSystem = EmptyOpaquePtr<SoundSystem>();
};

// The global application pointer: set by the first Application constructed, cleared by its
// destructor.
extern Application* g_Application;

// Set by Application::Create once it has read "settings.dat" (whatever the outcome); a normal
// shut-down writes the file only while it is set. The destructor clears it.
extern int32_t g_SaveSettingsOnShutdown;

// The gamma ramp entry i (0..255) for a brightness (0 in window mode).
uint16_t GammaRampValue(int32_t index, float brightness);
