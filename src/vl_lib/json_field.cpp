/*
 * Implements the strict JSON field readers on two helpers: find looks a key up without changing
 * the object, and refuse throws a VlError such as "\"port\" is not an integer". Required readers
 * refuse a key that is missing or has the wrong type. Optional readers return absent or false for
 * a missing or null key and otherwise apply the same type check.
 */
#include "vl_lib/json_field.h"

#include "vl_lib/vl_error.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

const JsonField::Json *find(const JsonField::Json &object, const char *key)
{
    const auto it = object.find(key);
    // A missing key is reported as nullptr, so callers test one pointer for both absence and type.
    return it == object.end() ? nullptr : &*it;
}

[[noreturn]] void refuse(const char *key, const char *expected)
{
    throw VlError(
        QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

void JsonField::requireObject(const Json &json, const char *what)
{
    if (!json.is_object())
        throw VlError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
}

bool JsonField::boolean(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || !value->is_boolean())
        refuse(key, "a boolean");
    return value->get<bool>();
}

bool JsonField::booleanOrFalse(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || value->is_null())
        return false;
    if (!value->is_boolean())
        refuse(key, "a boolean");
    return value->get<bool>();
}

int JsonField::integer(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || !value->is_number_integer())
        refuse(key, "an integer");
    // The library keeps non-negative integers as unsigned, so each representation is range-checked
    // on its own: 3000000000 is refused and 42 is returned.
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
            refuse(key, "an integer in range");
        return int(value->get<std::uint64_t>());
    }
    // Negative numbers are held signed and must lie within the int range.
    const std::int64_t number = value->get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        refuse(key, "an integer in range");
    return int(number);
}

std::optional<int> JsonField::optionalInteger(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Delegates to integer, which looks the key up again and applies the same type and range
    // checks.
    return integer(object, key);
}

QString JsonField::text(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || !value->is_string())
        refuse(key, "a text");
    // The string's bytes are read as UTF-8.
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> JsonField::optionalText(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

JsonField::Json JsonField::textOrNull(const std::optional<QString> &text)
{
    // The counterpart of optionalText, so absent text that is written out reads back as absent.
    return text ? Json(text->toStdString()) : Json(nullptr);
}
