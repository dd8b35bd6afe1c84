// The Application members that folders above a test binary's define, in the form that binary
// links in their place: the constructor builds the managers of the folders it links, and the
// operations of the class's table of virtual operations, which names them all, do nothing and
// return 0. The real ones are the top folder's (game/application_*.cpp) and, for a binary that
// does not link flow/, the one-time resources (flow/application_resources.cpp). CMake compiles
// this file into each such binary with VELLUMORA_LINKS_<FOLDER> defined for every folder it
// links.

#include "core/application.h"
#include "core/status.h"
#ifdef VELLUMORA_LINKS_SCENE
#include "scene/ambient_sound_manager.h"
#include "sound/sound_system.h"
#endif
#ifdef VELLUMORA_LINKS_FLOW
#include "flow/screen_manager.h"
#endif

void Application::CreateManagers() {
#ifdef VELLUMORA_LINKS_FLOW
    if (g_ScreenManager != nullptr) screenRenderer = g_ScreenManager;
#endif
#ifdef VELLUMORA_LINKS_IMAGE
    CreateImageManagers();
#endif
#ifdef VELLUMORA_LINKS_GUI
    CreateGuiManagers();
#endif
#ifdef VELLUMORA_LINKS_RENDER
    CreateRenderManagers();
#endif
#ifdef VELLUMORA_LINKS_SOUND
    CreateSoundSystem();
#endif
#ifdef VELLUMORA_LINKS_SCENE
    soundSystem->SetAmbientSoundStop([] {
        if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
    });
#endif
}

int32_t Application::Create(void*, void*, const char*, int32_t) {
    return kStatusOk;
}
int32_t Application::Shutdown(int32_t) {
    return kStatusOk;
}
int32_t Application::DestroyManagers() {
    return kStatusOk;
}
int32_t Application::OnDestroyManagers() {
    return kStatusOk;
}
int32_t Application::InitRenderStates() {
    return kStatusOk;
}
int32_t Application::InvalidateDeviceObjects() {
    return kStatusOk;
}
int32_t Application::OnInvalidateDeviceObjects() {
    return kStatusOk;
}
int32_t Application::RestoreDeviceObjects() {
    return kStatusOk;
}
int32_t Application::OnRestoreDeviceObjects() {
    return kStatusOk;
}
int32_t Application::OnMouseMove(int32_t, int32_t) {
    return kStatusOk;
}
int32_t Application::OnMouseDown(int32_t, int32_t, int32_t) {
    return kStatusOk;
}
int32_t Application::OnMouseUp(int32_t, int32_t, int32_t) {
    return kStatusOk;
}
int32_t Application::OnKeyDown(uint16_t) {
    return kStatusOk;
}
int32_t Application::OnKeyUp(uint16_t) {
    return kStatusOk;
}
int32_t Application::OnChar(uint8_t) {
    return kStatusOk;
}
int32_t Application::Run() {
    return 0;
}
int32_t Application::BeginFrame() {
    return kStatusOk;
}
int32_t Application::UpdateAndRender() {
    return kStatusOk;
}
int32_t Application::EndFrame() {
    return kStatusOk;
}
int32_t Application::Render() {
    return kStatusOk;
}
int32_t Application::RenderPrePass() {
    return kStatusOk;
}
int32_t Application::RenderScene(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::RenderWorldPrePass(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::OnBeforeFrame(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::RenderOverlay(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::Update(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::LateUpdate(uint32_t, gfx::Device*) {
    return kStatusOk;
}
int32_t Application::OnAfterFrame(uint32_t, gfx::Device*) {
    return kStatusOk;
}
uint32_t Application::GetClearColor() {
    return 0;
}
int32_t Application::SetFullscreen(int32_t) {
    return kStatusOk;
}
platform::MessageResult Application::HandleMessage(platform::Window*, platform::MessageKind, platform::WParam,
                                                   platform::LParam) {
    return 0;
}

#ifndef VELLUMORA_LINKS_FLOW
int32_t Application::InitResources() {
    return kStatusOk;
}
#endif
