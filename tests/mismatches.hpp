// The module's sweeps compare a routine's result with what it should be on
// thousands of inputs. Each mismatch is counted and only the first few are
// told, each with the call that gave it, so a fault that breaks every case
// shows without flooding the log. The tests tell them as GoogleTest
// failures; a program without GoogleTest tells them on standard error.
#ifndef ANYFORM_TESTS_MISMATCHES_HPP
#define ANYFORM_TESTS_MISMATCHES_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ctype_model.hpp"

// One call of a comparison, as a mismatch tells it.
struct Call {
    const char* routine;
    std::string_view lhs, rhs;                // the bytes compared
    const char* lhs_at = nullptr;             // where they lie, told as the offset past a
    const char* rhs_at = nullptr;             // 64-byte boundary
    std::optional<int> count = std::nullopt;  // the bounded routines'
};

class Mismatches {
public:
    using Tell = void (*)(const std::string& text);

    // `where` names what is compared, a path or none; `reference` what gives
    // the results the calls should give.
    Mismatches(std::string where, const char* reference, Tell tell, int shown = 8)
        : where_(std::move(where)), reference_(reference), tell_(tell), shown_(shown) {}

    void expect(const Call& call, int got, int want) {
        if (got == want || ++count_ > shown_) return;
        std::string text = where_.empty() ? "" : where_ + " ";
        text += std::string(call.routine) + "(" + side(call.lhs, call.lhs_at) + ", " +
                side(call.rhs, call.rhs_at);
        if (call.count) text += ", count " + std::to_string(*call.count);
        tell_(text + ") gave " + std::to_string(got) + ", " + reference_ + " " +
              std::to_string(want));
    }

    // How many mismatches there were, told or not.
    int count() const { return count_; }

private:
    // A side with no bytes at all, not even an empty string's, is a null
    // pointer.
    static std::string side(std::string_view bytes, const char* at) {
        if (bytes.data() == nullptr && at == nullptr) return "NULL";
        std::string text = model::hex(bytes);
        if (text.ends_with(' ')) text.pop_back();  // hex ends each byte with a blank
        if (at != nullptr) {
            text += " at +" + std::to_string(reinterpret_cast<std::uintptr_t>(at) % 64);
        }
        return text;
    }

    std::string where_;
    const char* reference_;
    Tell tell_;
    int shown_;
    int count_ = 0;
};

#endif
