#pragma once
// Shared set-up of the render tests: a recording device on the application, and empty
// managers before and after each test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        g_Application->SetUnsupportedFormats({});
        ResetManagers();
    }
    void TearDown() override {
        ResetManagers();
        g_Application->SetDevice(nullptr);
        g_Application->SetUnsupportedFormats({});
        device.reset();
    }
    static void ResetManagers() {
        g_Application->GetVertexBufferManager().DeleteAll();
        g_Application->GetIndexBufferPool().DeleteAll();
    }
    // The calls of the log with the given name, as "name(args)".
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == name) out.push_back(record.Text());
        }
        return out;
    }
    std::vector<std::string> AllCalls() const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) out.push_back(record.Text());
        return out;
    }

    std::unique_ptr<gfx::Device> device;
};
