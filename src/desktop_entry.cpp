/*
 * Reads a desktop file's text and turns its Exec= value into a command vector. read_desktop_entry
 * uses read_group and read_key to point at the first Type, Exec, Hidden, Terminal, Icon and Name
 * of the first [Desktop Entry] group, without copying them, and unescapes the ones it needs with
 * desktop_string. split_exec then walks the value one character at a time: split_words hands each
 * character to plain_char, quoted_char or field_code, which build the current word in a
 * text_buffer and move finished words into a word_list. On success the list's array passes to the
 * desktop_command, which free_desktop_command releases; on failure the partial words are freed and
 * the command stays empty.
 */
#include "desktop_entry.hpp"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// A string that grows as characters come.
struct text_buffer {
    char *bytes;
    size_t length;
    size_t capacity;
};

bool append(text_buffer *buffer, const char *text, size_t length)
{
    // Room is kept for the NUL after the text, and growth doubles the needed size: 10 bytes plus 5
    // need 16 and get 32. When realloc fails, the old bytes stay with the buffer.
    if (buffer->length + length + 1 > buffer->capacity) {
        size_t capacity = (buffer->length + length + 1) * 2;
        char *grown = static_cast<char *>(realloc(buffer->bytes, capacity));
        if (!grown)
            return false;
        buffer->bytes = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->bytes + buffer->length, text, length);
    buffer->length += length;
    buffer->bytes[buffer->length] = '\0';
    return true;
}

bool append_char(text_buffer *buffer, char c)
{
    return append(buffer, &c, 1);
}

bool append_text(text_buffer *buffer, const char *text)
{
    return append(buffer, text ? text : "", text ? strlen(text) : 0);
}

// The words of a command as they are split.
struct word_list {
    char **words;
    size_t count;
    size_t capacity;
};

bool add_word(word_list *list, const char *word)
{
    // Two slots are needed, one for the new word and one for the null that always follows the last
    // word, so words stays null-terminated at every count.
    if (list->count + 2 > list->capacity) {
        size_t capacity = (list->count + 2) * 2;
        char **grown = static_cast<char **>(realloc(list->words, capacity * sizeof(char *)));
        if (!grown)
            return false;
        list->words = grown;
        list->capacity = capacity;
    }
    char *copy = strdup(word);
    if (!copy)
        return false;
    list->words[list->count++] = copy;
    list->words[list->count] = nullptr;
    return true;
}

void free_words(word_list *list)
{
    for (size_t i = 0; i < list->count; i++)
        free(list->words[i]);
    free(list->words);
    *list = word_list{};
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool is_file_code(char c)
{
    return c == 'f' || c == 'F' || c == 'u' || c == 'U';
}

bool is_deprecated_code(char c)
{
    // strchr also matches the string's own terminating NUL, so '\0' has to be ruled out
    // separately.
    return strchr("dDnNvm", c) != nullptr && c != '\0';
}

// The state of one split.
struct exec_split {
    const char *icon;
    const char *name;
    const char *entry_path;
    word_list list;
    text_buffer word;
    bool in_word; // a word has begun (a character, a quote, %c or %k)
    // Only the first file code sets these; file_word is the word count at that moment, so in
    // "editor %f" it is 1.
    bool has_file;
    size_t file_word;
};

bool end_word(exec_split *split)
{
    if (!split->in_word)
        return true;
    split->in_word = false;
    // A lone "" begins a word without adding a character, so bytes may still be null; it then
    // becomes an empty argument.
    bool added = add_word(&split->list, split->word.bytes ? split->word.bytes : "");
    // The allocation is kept and reused for the next word.
    split->word.length = 0;
    if (split->word.bytes)
        split->word.bytes[0] = '\0';
    return added;
}

// One field code, the character after a %; *at is past it afterwards.
bool field_code(exec_split *split, const char *exec, size_t *at)
{
    char code = exec[*at];
    // A % at the very end of the value is an unfinished field code.
    if (code == '\0')
        return false;
    (*at)++;
    char after = exec[*at];
    if (is_file_code(code)) {
        // Its own word: the file is one argument, never part of one.
        if (split->in_word || (after != '\0' && !is_blank(after)))
            return false;
        if (!split->has_file) {
            split->has_file = true;
            split->file_word = split->list.count;
        }
        return true;
    }
    if (code == 'i') {
        // Like a file code, %i stands alone; its two words go straight into the list, so in_word
        // stays false.
        if (split->in_word || (after != '\0' && !is_blank(after)))
            return false;
        if (!split->icon || split->icon[0] == '\0')
            return true;
        return add_word(&split->list, "--icon") && add_word(&split->list, split->icon);
    }
    // These codes vanish without ending the word, so x%dy gives the single word xy.
    if (is_deprecated_code(code))
        return true;
    // These begin or continue a word, so --name=%c stays one word; a null name or path appends
    // nothing.
    split->in_word = true;
    if (code == 'c')
        return append_text(&split->word, split->name);
    if (code == 'k')
        return append_text(&split->word, split->entry_path);
    if (code == '%')
        return append_char(&split->word, '%');
    return false;
}

// One character inside double quotes, where a backslash escapes ", `, $
// and itself, and nothing else; *at is past what it took.
bool quoted_char(exec_split *split, const char *exec, size_t *at)
{
    char c = exec[(*at)++];
    // Any other backslash is kept, and the character after it is taken on the next call; a
    // backslash at the end stays as it is.
    if (c == '\\' && exec[*at] != '\0' && strchr("\"`$\\", exec[*at]))
        c = exec[(*at)++];
    return append_char(&split->word, c);
}

// One character outside quotes; *at is past what it took. Sets *quoted when
// a quote opens.
bool plain_char(exec_split *split, const char *exec, size_t *at, bool *quoted)
{
    char c = exec[(*at)++];
    if (is_blank(c))
        return end_word(split);
    if (c == '"') {
        *quoted = true;
        split->in_word = true;
        return true;
    }
    if (c == '%')
        return field_code(split, exec, at);
    if (c == '\\' && exec[*at] != '\0')
        c = exec[(*at)++];
    split->in_word = true;
    return append_char(&split->word, c);
}

bool split_words(exec_split *split, const char *exec)
{
    bool quoted = false;
    for (size_t at = 0; exec[at] != '\0';) {
        bool ok = false;
        // The closing quote does not end the word; only a blank outside quotes does.
        if (quoted && exec[at] == '"') {
            quoted = false;
            at++;
            ok = true;
        } else if (quoted) {
            ok = quoted_char(split, exec, &at);
        } else {
            ok = plain_char(split, exec, &at, &quoted);
        }
        if (!ok)
            return false;
    }
    // The loop stops at the NUL without seeing a blank, so the last word is finished here.
    return !quoted && end_word(split);
}

// The place of the host's own arguments: in front of the file, or of the
// Flatpak marker right before it.
size_t arguments_place(const word_list &list, size_t file_word)
{
    // In flatpak run --file-forwarding app @@ %f @@, file_word is 5 and word 4 is "@@", so the
    // host's arguments go at 4. The check file_word > 1 never takes the program itself for a
    // marker.
    if (file_word > 1 && (strcmp(list.words[file_word - 1], "@@") == 0 ||
                          strcmp(list.words[file_word - 1], "@@u") == 0))
        return file_word - 1;
    return file_word;
}

// The keys of the [Desktop Entry] group that count here, each the first one.
enum key_index { type_key, exec_key, hidden_key, terminal_key, icon_key, name_key, key_count };
constexpr const char *key_names[key_count] = {"Type", "Exec", "Hidden", "Terminal", "Icon", "Name"};
struct entry_keys {
    const char *values[key_count];
    size_t lengths[key_count];
};

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// One line of the group: KEY = VALUE, blanks around the = left out.
void read_key(const char *line, size_t length, entry_keys *keys)
{
    const char *equals = static_cast<const char *>(memchr(line, '=', length));
    if (!equals)
        return;
    size_t key_length = static_cast<size_t>(equals - line);
    // Blanks before the = are dropped; those at the end of the value are kept.
    while (key_length > 0 && is_space(line[key_length - 1]))
        key_length--;
    const char *value = equals + 1;
    const char *end = line + length;
    while (value < end && is_space(*value))
        value++;
    // Localised keys such as Name[de] differ in length and never match, and a key already set
    // keeps its first value.
    for (size_t k = 0; k < std::size(key_names); k++) {
        if (key_length == strlen(key_names[k]) && memcmp(line, key_names[k], key_length) == 0 &&
            !keys->values[k]) {
            keys->values[k] = value;
            keys->lengths[k] = static_cast<size_t>(end - value);
        }
    }
}

void read_group(const char *text, size_t size, entry_keys *keys)
{
    bool in_entry = false;
    bool entry_seen = false;
    for (size_t start = 0; start < size;) {
        const char *line = text + start;
        const char *newline = static_cast<const char *>(memchr(line, '\n', size - start));
        // A last line without a newline runs to size; start then passes size and the loop ends.
        size_t length = newline ? static_cast<size_t>(newline - line) : size - start;
        start += length + 1;
        // Lines ending in CR LF lose the CR.
        if (length > 0 && line[length - 1] == '\r')
            length--;
        if (length > 0 && line[0] == '[') {
            // The first [Desktop Entry] only; a repeated group is an error.
            static constexpr char entry_group[] = "[Desktop Entry]";
            // Any other header, including a second [Desktop Entry], ends the group.
            in_entry = !entry_seen && length == sizeof entry_group - 1 &&
                       memcmp(line, entry_group, length) == 0;
            entry_seen = entry_seen || in_entry;
        } else if (in_entry && length > 0 && line[0] != '#') {
            read_key(line, length, keys);
        }
    }
}

bool value_is(const entry_keys &keys, key_index key, const char *wanted)
{
    // The length must match exactly, so a value of "true " with a trailing blank is not true.
    return keys.values[key] && keys.lengths[key] == strlen(wanted) &&
           memcmp(keys.values[key], wanted, keys.lengths[key]) == 0;
}

struct string_escape {
    char code;
    char meaning;
};
constexpr string_escape string_escapes[] = {
    {'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};

} // namespace

char *desktop_string(const char *value, size_t length)
{
    // Each escape turns two bytes into one, so the output never needs more than length plus the
    // NUL.
    char *out = static_cast<char *>(malloc(length + 1));
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        char c = value[i];
        if (c == '\\' && i + 1 < length) {
            for (const string_escape &escape : string_escapes) {
                if (value[i + 1] == escape.code) {
                    c = escape.meaning;
                    i++;
                    break;
                }
            }
        }
        out[n++] = c;
    }
    out[n] = '\0';
    return out;
}

bool split_exec(const char *exec, const char *icon, const char *name, const char *entry_path,
                desktop_command *command)
{
    *command = desktop_command{};
    // Zeroed so that the word buffer and the list start null and empty.
    exec_split split{};
    split.icon = icon;
    split.name = name;
    split.entry_path = entry_path;
    bool ok = split_words(&split, exec);
    // The word buffer is always freed here; the list's words are either handed over below or
    // freed.
    free(split.word.bytes);
    // The program must be a word of its own, before the file.
    if (!ok || split.list.count == 0 || (split.has_file && split.file_word == 0)) {
        free_words(&split.list);
        return false;
    }
    // Without a file code, the file goes after the last word.
    size_t file_word = split.has_file ? split.file_word : split.list.count;
    command->words = split.list.words;
    command->count = split.list.count;
    command->file_word = file_word;
    command->args_word = arguments_place(split.list, file_word);
    return true;
}

bool read_desktop_entry(const char *text, size_t size, const char *entry_path,
                        desktop_command *command)
{
    *command = desktop_command{};
    entry_keys keys{};
    read_group(text, size, &keys);
    // A missing Type is accepted; only a Type that is present and not Application refuses the
    // entry.
    if ((keys.values[type_key] && !value_is(keys, type_key, "Application")) ||
        value_is(keys, hidden_key, "true") || !keys.values[exec_key])
        return false;
    char *exec = desktop_string(keys.values[exec_key], keys.lengths[exec_key]);
    char *icon = keys.values[icon_key]
                     ? desktop_string(keys.values[icon_key], keys.lengths[icon_key])
                     : nullptr;
    char *name = keys.values[name_key]
                     ? desktop_string(keys.values[name_key], keys.lengths[name_key])
                     : nullptr;
    // A null from desktop_string means memory ran out only when that key exists; an absent icon or
    // name is passed on as null.
    bool ok = exec && (icon || !keys.values[icon_key]) && (name || !keys.values[name_key]) &&
              split_exec(exec, icon, name, entry_path, command);
    free(exec);
    free(icon);
    free(name);
    // Set only after a successful split, because split_exec empties the command first.
    if (ok)
        command->terminal = value_is(keys, terminal_key, "true");
    return ok;
}

void free_desktop_command(desktop_command *command)
{
    for (size_t i = 0; i < command->count; i++)
        free(command->words[i]);
    free(command->words);
    *command = desktop_command{};
}
