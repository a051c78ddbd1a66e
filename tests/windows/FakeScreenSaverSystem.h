// A scriptable ScreenSaverSystem: a registry held in memory, a chosen platform
// id, a log of the screen-saver-running flag and scripted password prompts.
// It lets tests walk the Windows 9x password path that Linux never takes.
#pragma once

#include "platform/PointerDisplay.h"
#include "platform/ScreenSaverSystem.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo::test {

class FakeScreenSaverSystem final : public ScreenSaverSystem {
public:
    struct Value {
        std::uint32_t type = Registry::REG_SZ;
        std::string data; // raw bytes; text values include their terminating zero
    };
    struct Prompt {
        WindowId owner = 0;
        int pointerCount = 0; // the display count while the prompt was open
    };

    // Registry contents.
    void SetValue(RegistryKey root, const std::string& subKey, const std::string& name, Value value) {
        keys_[{root, subKey}][name] = std::move(value);
    }
    void SetText(RegistryKey root, const std::string& subKey, const std::string& name,
                 const std::string& text) {
        SetValue(root, subKey, name, {Registry::REG_SZ, text + '\0'});
    }
    void SetDword(RegistryKey root, const std::string& subKey, const std::string& name,
                  std::uint32_t number) {
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &number, 4);
        SetValue(root, subKey, name, {Registry::REG_DWORD, bytes});
    }
    // The password option where the display settings keep it.
    void SetPasswordOption(Value value) {
        SetValue(Registry::HKEY_CURRENT_USER, "Control Panel\\Desktop", "ScreenSaveUsePassword",
                 std::move(value));
    }
    // A query that reports this size whatever the data (for odd sizes).
    void ReportSize(std::uint32_t size) { reportedSize_ = size; }

    std::int32_t RegOpenKeyExA(RegistryKey root, std::string_view subKey, std::uint32_t, std::uint32_t access,
                               RegistryKey& key) override {
        ++registryCalls;
        lastAccess = access;
        const auto found = keys_.find({root, std::string(subKey)});
        if (found == keys_.end()) {
            return Registry::ERROR_FILE_NOT_FOUND;
        }
        key = nextKey_++;
        open_[key] = &found->second;
        return Registry::ERROR_SUCCESS;
    }
    std::int32_t RegQueryValueExA(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                  std::span<char> buffer, std::uint32_t& size) override {
        ++registryCalls;
        const auto keyFound = open_.find(key);
        if (keyFound == open_.end()) {
            return Registry::ERROR_INVALID_HANDLE;
        }
        const auto found = keyFound->second->find(std::string(valueName));
        if (found == keyFound->second->end()) {
            return Registry::ERROR_FILE_NOT_FOUND;
        }
        const Value& value = found->second;
        if (value.data.size() > size || value.data.size() > buffer.size()) {
            size = static_cast<std::uint32_t>(value.data.size());
            return Registry::ERROR_MORE_DATA;
        }
        type = value.type;
        std::memcpy(buffer.data(), value.data.data(), value.data.size());
        size = reportedSize_.value_or(static_cast<std::uint32_t>(value.data.size()));
        return Registry::ERROR_SUCCESS;
    }
    std::int32_t RegCloseKey(RegistryKey key) override {
        ++registryCalls;
        return open_.erase(key) != 0 ? Registry::ERROR_SUCCESS : Registry::ERROR_INVALID_HANDLE;
    }
    int OpenKeys() const { return static_cast<int>(open_.size()); }

    // Version query.
    void SetPlatform(std::uint32_t id) { platform_ = id; }
    void FailVersionQuery() { versionFails_ = true; }
    bool GetVersionExA(OSVERSIONINFO& info) override {
        if (versionFails_ || info.dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
            return false;
        }
        info.dwPlatformId = platform_;
        return true;
    }

    // The screen-saver-running flag: every (action, parameter) asked for.
    bool SystemParametersInfoA(std::uint32_t action, std::uint32_t parameter, void* data,
                               std::uint32_t winIni) override {
        flagCalls.push_back({action, parameter});
        flagDataWasZero.push_back(data != nullptr && *static_cast<std::int32_t*>(data) == 0 && winIni == 0);
        return true;
    }

    // Password prompts: each answers with the next scripted result (true when
    // none is left); the hook runs while the prompt is open.
    void AnswerPrompts(std::initializer_list<bool> answers) { answers_.assign(answers); }
    void WatchPointer(PointerDisplayCount& pointer) { pointer_ = &pointer; }
    std::function<void()> whilePromptOpen;
    bool VerifyScreenSavePwd(WindowId owner) override {
        prompts.push_back({owner, pointer_ != nullptr ? pointer_->Count() : 0});
        if (whilePromptOpen) {
            whilePromptOpen();
        }
        if (answers_.empty()) {
            return true;
        }
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    int registryCalls = 0;
    std::uint32_t lastAccess = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flagCalls;
    std::vector<bool> flagDataWasZero;
    std::vector<Prompt> prompts;

private:
    using KeyPath = std::pair<RegistryKey, std::string>;
    std::map<KeyPath, std::map<std::string, Value>> keys_;
    std::map<RegistryKey, std::map<std::string, Value>*> open_;
    RegistryKey nextKey_ = 0x100;
    std::optional<std::uint32_t> reportedSize_;
    std::uint32_t platform_ = VER_PLATFORM_WIN32_WINDOWS;
    bool versionFails_ = false;
    std::deque<bool> answers_;
    PointerDisplayCount* pointer_ = nullptr;
};

} // namespace nimbolo::test
