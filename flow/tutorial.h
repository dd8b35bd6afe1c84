#pragma once
// A process of the screen manager: a running tutorial step. Processes see input before the top
// screen, are updated before the screens and drawn after them, and end themselves by setting
// `finished`. The tutorial code above the flow implements them and hands the manager a factory.

#include <cstdint>
#include <memory>
#include <string>

namespace gfx {
class Device;
}

class Tutorial {
  public:
    Tutorial() = default;
    virtual ~Tutorial() = default;
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    // Results of the input handlers: negative consumes the event, anything else lets it travel on.
    virtual int32_t SaveProgress() { return 0; }
    virtual int32_t Layout() { return 0; }
    virtual int32_t Finish() { return 0; }
    virtual int32_t Update(float /*step*/, gfx::Device* /*device*/) { return 0; }
    virtual int32_t RenderSecondPass(gfx::Device* /*device*/) { return 0; }
    virtual int32_t RenderFirstPass(gfx::Device* /*device*/) { return 0; }
    virtual int32_t OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*flags*/) { return 0; }
    virtual int32_t OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*flags*/) { return 0; }
    virtual int32_t OnMouseMove(int32_t /*x*/, int32_t /*y*/) { return 0; }
    virtual int32_t OnKeyDown(uint16_t /*key*/) { return 0; }
    virtual int32_t OnKeyUp(uint16_t /*key*/) { return 0; }
    virtual int32_t OnChar(uint8_t /*character*/) { return 0; }

    // The name the step was opened with; compared bytewise by the manager's name queries.
    std::string name;
    // Nothing left to do: the manager finishes, deletes and forgets the process.
    int32_t finished = 0;
    // Set when the step starts closing.
    int32_t done = 0;
};

// Builds tutorial steps by name, or by step number (named "Туториал%02i"); null when it cannot.
class TutorialFactory {
  public:
    TutorialFactory() = default;
    virtual ~TutorialFactory() = default;
    TutorialFactory(const TutorialFactory&) = delete;
    TutorialFactory& operator=(const TutorialFactory&) = delete;

    virtual std::unique_ptr<Tutorial> Create(const char* name) = 0;
    virtual std::unique_ptr<Tutorial> CreateByNumber(int32_t number) = 0;
};
