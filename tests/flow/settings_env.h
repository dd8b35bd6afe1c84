/*
 * Wraps the application fixture with helpers for the per-user settings file. StoredPath names it,
 * Store writes raw bytes to it through the fixture's user folder, Stored reads it back and
 * FolderFiles lists everything beside it. Full builds a settings description that a test turns
 * into bytes with Build, so loading and saving can be compared byte for byte.
 */
#pragma once
// A fresh application with "settings.dat" in its per-user DATA folder: the file's path, writing
// and reading it, and a file that fills every record.

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/app_fixture.h"
#include "fixtures/game_folders.h"
#include "fixtures/settings_writer.h"

class SettingsTest : public AppTest {
  protected:
    std::filesystem::path StoredPath() const { return folders.UserDataFolder() / "settings.dat"; }
    void Store(const std::string& bytes) const { folders.WriteUser("data/settings.dat", bytes); }
    std::string Stored() const { return ReadFileBytes(StoredPath()); }
    // Directory order is unspecified, so callers compare the list with a single name or only check
    // its size.
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folders.UserDataFolder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static settingsfix::SettingsFile Full() {
        settingsfix::SettingsFile file;
        settingsfix::Profile first;
        first.name = "Anna";
        first.chapter = 2;
        first.minigameSolved[4] = 1;
        settingsfix::Profile second;
        second.name = "\xC8\xE2\xE0\xED";  // a Cyrillic name in Windows-1251
        second.chapter = 4;
        second.musicVolume = 0.2f;
        file.profiles = {first, second};
        // Index 1 makes the second profile current, so a load that ignored the index would show.
        file.currentProfile = 1;
        file.bestRecords = {{100, "Anna", 5, "", -1, ""}, {-1, "", -1, "", -1, ""}};
        // Names with non-printing bytes and an empty name check that score names pass through
        // unchanged.
        file.scores = {{"Anna", 700}, {"\x7FQuill\x7F", 10}, {"", 3}};
        settingsfix::Options options;
        options.fullScreen = 0;
        options.adapter = 0;
        options.device = 1;
        options.mode = 2;
        options.musicVolume = 0.25f;
        options.soundVolume = 0.5f;
        options.customCursor = 0;
        options.lowDetail = 1;
        options.brightness = 0.1f;
        file.options = options;
        return file;
    }
};
