#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Strict readers for the fields of the program's JSON records. Each throws VlError naming
// the key when the value has the wrong JSON type, so a file with a malformed record is
// refused as a whole rather than read half.
class JsonField {
public:
    using Json = nlohmann::ordered_json;

    JsonField() = delete;

    // Throws unless json is an object; what names the record in the message.
    static void requireObject(const Json &json, const char *what);

    // A JSON boolean that must be present.
    static bool boolean(const Json &object, const char *key);
    // A JSON boolean, or false when the key is missing or null.
    static bool booleanOrFalse(const Json &object, const char *key);
    // A JSON integer (1.0 and 1.5 are refused) that fits an int.
    static int integer(const Json &object, const char *key);
    // A JSON integer as integer() reads it, or absent when the key is missing or null.
    static std::optional<int> optionalInteger(const Json &object, const char *key);
    // A JSON string that must be present.
    static QString text(const Json &object, const char *key);
    // A JSON string, or absent when the key is missing or null.
    static std::optional<QString> optionalText(const Json &object, const char *key);

    // The text as a JSON string, or null when absent.
    static Json textOrNull(const std::optional<QString> &text);
};
