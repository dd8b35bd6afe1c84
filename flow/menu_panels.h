#pragma once
// The ten modal menu panels: pause, restart game, tutorial question, low detail, exit, select
// player, create player, delete player, duplicate name and options. Each shows one GUI panel
// built at start-up on the scroll backdrop, with a caption from the line table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/screen.h"
#include "flow/text_fitting.h"

class Control;

// The panel's fixed description, by screen id.
struct MenuPanelInfo {
    int32_t id;
    const char* panelName;
    int32_t scrollStyle;
    float scrollWidth;
    int32_t captionText;
    const char* escapeControl;
};

// The caption's scale: one line height per line of the label, lowered for the widest line.
float FitCaptionScale(const std::vector<std::string>& lines, float labelWidth, float labelHeight,
                      const TextMeasure& measure);

// The description of the panel with that screen id; null for any other id.
const MenuPanelInfo* FindMenuPanelInfo(int32_t id);

class MenuPanel : public Screen {
  public:
    explicit MenuPanel(const MenuPanelInfo& panelInfo);

    int32_t CreatePanels() override;
    int32_t RenderSecondPass(gfx::Device* device) override;

    // The panel control; null when the start-up did not build it.
    Control* GetPanel() const;
    Control* FindControl(const char* name) const;
    const MenuPanelInfo& Info() const { return info; }

  protected:
    // Centres the panel on the back buffer.
    void CentrePanel(Control* panel) const;
    void DrawCaption(Control* panel, float alpha) const;
    // Called by RenderSecondPass with the panel before it draws (the create-player focus).
    virtual void BeforePanelDraw(Control* /*panel*/) {}

  private:
    const MenuPanelInfo& info;
};

class SelectPlayerMenu : public MenuPanel {
  public:
    SelectPlayerMenu();
    int32_t CreatePanels() override;
};

class CreatePlayerMenu : public MenuPanel {
  public:
    CreatePlayerMenu();
    int32_t CreatePanels() override;
    int32_t Update(float step, gfx::Device* device) override;

  protected:
    void BeforePanelDraw(Control* panel) override;
};

class DeletePlayerMenu : public MenuPanel {
  public:
    DeletePlayerMenu();
    int32_t CreatePanels() override;
};

class OptionsMenu : public MenuPanel {
  public:
    OptionsMenu();
    int32_t CreatePanels() override;
    int32_t Layout() override;

  private:
    void ShowGammaPair();
};

// A new panel screen for one of the ten ids; null for any other id.
std::unique_ptr<Screen> CreateMenuPanel(int32_t id);
