#pragma once

#include <cJSON.h>
#include <string>
#include <vector>

#include "problem_lines.hpp"

// The JSON files of browser profiles through cJSON: a whole file as one
// document, and the members the readers look at, by kind.

// Parses text, a whole file, as one JSON value with nothing but white space
// after it. Gives the document (the caller deletes it with cJSON_Delete), or
// null after adding to problems "holds a NUL byte at byte N" or "is not valid
// JSON (it goes wrong at byte N)"; cJSON's nesting limit (CJSON_NESTING_LIMIT,
// 1000) makes deeper nesting the latter, so parsing never runs out of stack.
cJSON *parse_json_document(const std::string &text, problem_list &problems);

enum class json_kind {
    object,
    array,
    string,
    boolean,
    number,
};

// The member name of object when it is of kind. Gives null when object is
// not an object or has no such member, or the member is JSON null; null also when the
// member is of another kind, after adding "WHERE\"NAME\" is not KIND" (where
// is the prefix, such as "extension \"ID\": ") to problems. Of duplicate
// members, the first counts.
const cJSON *json_member(const cJSON *object, const char *name, json_kind kind,
                         const std::string &where, problem_list &problems);

// Whether array (null: none) holds the string value among its elements;
// elements of other kinds are passed over.
bool json_array_has_string(const cJSON *array, const char *value);
