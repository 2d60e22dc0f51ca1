// JSON layer: every JSON text the program reads (definition lumps, save
// games) is parsed here into a read-only document, and the save writers
// build and write their documents here: a document of a great many
// records of a few shapes costs little more than their integers (or
// nothing, for a list whose records are made only as its text is
// written), and its text can be handed on in pieces, never held whole.
//
// Reading keeps the document as written: members of an object stay in
// document order (duplicates included; a lookup returns the first), and
// unsigned integers, signed integers and reals stay distinct.  A reader of a
// text that may be large (a saved game) can scan it first without building
// anything, measuring each top-level member in values, then build only the
// members it wants, checked for keys given twice, and have the elements of
// one large array handed to it one at a time as they are read, each held to
// a number of values.  Such a reader also names the longest string and
// number it takes: a longer one is refused where it starts, before any of
// it is copied.  Blanks cost nothing but their place in the text, and a
// read takes time in proportion to the text.
#pragma once

#include <cstddef>
#include <cstdint>

// A value of a read-only document.  Pointers stay valid until the document
// is closed.
typedef struct json_s json_t;
// A parsed read-only document.
typedef struct json_doc_s json_doc_t;

// An open document: the lump it was parsed from, or -1 for a text.
typedef struct
{
    json_doc_t *document;
    int lump;
} js_doc_entry_t;

// Iterator over the elements of an array (or the members of an object): a
// plain value that the caller holds, so that nothing is left to free on any
// path out of a loop, a refusal or a fatal error included.  Step: while
// index < count, take current, add one to index and move current to the
// element after it (JS_IterNext does exactly that).
typedef struct
{
    uint64_t index;
    uint64_t count;
    json_t *current;
} json_iter_t;

// The highest version of a lump kind a reader supports.
typedef struct
{
    int major;
    int minor;
    int patch;
} js_version_t;

// --- Reading -------------------------------------------------------------

// The longest tokens a read takes: a string or member key of more bytes
// between its quotes (as written, escapes included), or a number of more
// characters, is refused where it starts (JS_READ_LONG_STRING,
// JS_READ_LONG_NUMBER).  0: any length.
struct js_token_limits_t
{
    size_t string_bytes = 0;
    size_t number_chars = 0;
};

// Parses strict JSON (no comments) from memory; the document is recorded
// under lump -1.  A text that does not parse prints
// "JS_OpenString(<line>:<column>): read error: <reason>" (the position of
// the character at which reading stopped; lines and columns from 1, columns
// in characters) and gives null.
json_t *JS_OpenString(const char *text, size_t length);
// Reads a strict JSON text without building a document: for each string
// member of the top-level object whose key is one of keys[0..count-1]
// (count 1 to 16), found(index, value, length) is called (the value lives
// only during the call).  Reading stops once every key has been found with
// a string value; the text up to there must be valid JSON and, when limits
// is not null, hold no token longer than it allows.  False when it does
// not, or when the text is not an object; nothing is printed.
bool JS_ReadTopStrings(const char *text, size_t length, const char *const *keys, int count,
                       void (*found)(void *data, int index, const char *value, size_t length), void *data,
                       const js_token_limits_t *limits = nullptr);
// How a read of a text that may be large ended.
typedef enum
{
    JS_READ_OK,
    JS_READ_INVALID,       // not strict JSON, or no object at the top
    JS_READ_OUT_OF_MEMORY, // the memory ran out while reading
    JS_READ_DUPLICATE,     // an object names one key twice (refused on request)
    JS_READ_TOO_LARGE,     // an element of more values than the reader allows
    JS_READ_REFUSED,       // the caller's element callback refused an element
    JS_READ_LONG_STRING,   // a string or key longer than the reader takes
    JS_READ_LONG_NUMBER,   // a number longer than the reader takes
} js_read_t;

// What the reads below count as values: each number, boolean, null, array
// and object one, and each string and member key one more for every
// JS_BYTES_PER_VALUE bytes of its text, so that a count of values bounds
// the memory a document takes.
constexpr size_t JS_BYTES_PER_VALUE = 32;

// One member of a text's top-level object, as a streaming read finds it.
typedef struct
{
    const char *key;   // lives only during the call
    size_t key_length;
    uint64_t values;   // the values it holds, itself included
    uint64_t elements; // an array's elements or an object's members; 0 else
    int is_integer;    // an integer member: value holds it
    int is_array;
    int64_t value;
} js_member_t;

// Reads a strict JSON text without building a document and calls
// member(data, m) for each member of its top-level object, in document
// order, once the member has been read whole.  A token longer than limits
// allows (when not null) ends the read, and the key of the top-level
// member that holds it goes to fault ("" when it is such a key itself).
// element(data), when not null, is called as each element of a member (an
// array's element, an object's member) starts, so that a reader of a long
// text can do something between them.  Nothing is printed.
js_read_t JS_ScanMembers(const char *text, size_t length, void (*member)(void *data, const js_member_t *m),
                         void *data, const js_token_limits_t *limits = nullptr, char *fault = nullptr,
                         size_t fault_size = 0, void (*element)(void *data) = nullptr);

// How a text is built by the reads below; as it starts, it builds all of
// it as JS_OpenString does.
struct js_read_options_t
{
    // The members of the top-level object to build: keep(data, key,
    // key_length); the others are read and checked, not kept.  All when
    // null.
    bool (*keep)(void *data, const char *key, size_t key_length) = nullptr;
    void *data = nullptr;
    // An object that names one key twice is refused (JS_READ_DUPLICATE).
    int refuse_duplicates = 0;
    // The elements of the array that is the top-level member of this key
    // are built one at a time and handed to each(data, index, element),
    // which refuses one by returning false (JS_READ_REFUSED); then each is
    // dropped with all it took, and the member is not kept.  An element of
    // more than each_max_values values (0: any) is refused.
    const char *each_key = nullptr;
    bool (*each)(void *data, size_t index, const json_t *element) = nullptr;
    uint64_t each_max_values = 0;
    // Where a key given twice (ending the path), an element of too many
    // values or a token longer than the limits lies, as a path from the
    // top ("thinkers[3].thinker.x"; "" for the top itself; a long key's is
    // its object's): filled when not null.
    char *fault = nullptr;
    size_t fault_size = 0;
    js_token_limits_t limits{};
};

// Parses as JS_OpenString does (a read error is printed the same way), but
// builds as the options say.  Null with the reason in *result when no
// document is made.
json_t *JS_OpenStringKeeping(const char *text, size_t length, const js_read_options_t *options, js_read_t *result);
// Parses a lump; allow_comments 1 accepts "//" and "/* */" comments.  Read
// errors are reported as above, under the lump's name.
json_t *JS_OpenOptions(int lump, int allow_comments);
// Opens the newest global lump of that name, which must carry the "type"
// given and a "version" "%d.%d.%d" no newer than the one given.  Null when
// the lump is absent (silently) or refused (with a message).
json_t *JS_Open(const char *lump, const char *type, js_version_t version);
// Frees the first open document recorded under the lump number.
void JS_CloseOptions(int lump);
// Frees the open document whose root this is (null: none).
void JS_CloseDocument(const json_t *root);
// Frees the first open document of the newest global lump of that name.
void JS_Close(const char *lump);

int JS_IsObject(const json_t *value);
// 1 only for a JSON null (a missing value is not null).
int JS_IsNull(const json_t *value);

// The first member of an object with exactly that key, or null.
json_t *JS_GetObject(const json_t *object, const char *key);
// The same, looked for first where *next stands (an iterator of the
// object's members, JS_ObjectIterator): a member found there moves *next
// past it.  A reader that asks for each of an object's keys once, in the
// order they are written, finds each at once; asked for distinct keys, it
// finds the member JS_GetObject finds, in any order.
json_t *JS_GetObjectNext(const json_t *object, const char *key, json_iter_t *next);
// A number member as double (0 when missing or not a number).
double JS_GetNumberValue(const json_t *object, const char *key);
// The low 32 bits of an integer member (0 when missing, not a number, or a
// real number).
int JS_GetIntegerValue(const json_t *object, const char *key);
// The text of a string member, or null.
const char *JS_GetStringValue(const json_t *object, const char *key);

// Where a definition lump's value lies, for the line that names one held:
// the lump's name and the path of the object (or value) read, from the
// lump's top ("data.elements[2]").
struct js_place_t
{
    const char *lump;
    const char *path;
};
// The one integer getter of the definition lumps: an integer read whole and
// held to [low, high], a value outside (one past 32 bits included) held to
// the nearer end with one line naming the lump, the value's path and both
// numbers.  0 (nothing printed) when the value is missing, a real number or
// not a number, as JS_GetIntegerValue gives.
int JS_IntegerIn(const json_t *value, int low, int high, js_place_t place);
// The same for an object's member; the key ends the path.
int JS_GetIntegerIn(const json_t *object, const char *key, int low, int high, js_place_t place);

// Iterator over an array's elements (empty for null or a non-array).
json_iter_t JS_ArrayIterator(const json_t *value);
// Iterator over an object's members in document order (empty for null or a
// non-object); JS_GetKey gives each member's key.
json_iter_t JS_ObjectIterator(const json_t *value);
// Takes the current element and steps on; null at the end.
json_t *JS_IterNext(json_iter_t *iter);

// Single values.
int JS_IsArray(const json_t *value);
int JS_IsString(const json_t *value);
int JS_IsNumber(const json_t *value);
// An integer of the signed 64-bit range, written signed or unsigned.  An
// unsigned one above INT64_MAX is a number, not an integer of these calls
// (see JS_IsUInteger64).
int JS_IsInteger(const json_t *value);
int JS_IsBoolean(const json_t *value);
// A string's text (null for other values) and its length in bytes.
const char *JS_GetString(const json_t *value);
size_t JS_GetStringLength(const json_t *value);
// An integer's value cut to 32 bits (0 for reals and other values).
int JS_GetInteger(const json_t *value);
// An integer's full 64-bit value; 0 otherwise.
int64_t JS_GetInteger64(const json_t *value);
// A number of 64 bits as JS_SetUInt writes one: an integer, or an unsigned
// one up to UINT64_MAX.
int JS_IsUInteger64(const json_t *value);
// Its 64 bits (a negative integer's in two's complement); 0 otherwise.
uint64_t JS_GetUInteger64(const json_t *value);
// A real's value (0 for integers and other values).
double JS_GetReal(const json_t *value);
// Any number as double (0 for other values).
double JS_GetNumber(const json_t *value);
int JS_GetBoolean(const json_t *value);
// The number of elements of an array (0 for other values).
size_t JS_ArrayLength(const json_t *value);
// The key of an object member taken from JS_ObjectIterator, else null.
const char *JS_GetKey(const json_t *member);

// --- Writing -------------------------------------------------------------

// The most bytes the writer gives one byte of a string's text: a control
// character becomes "\u001f".
constexpr size_t JS_WRITTEN_BYTES_PER_BYTE = 6;
// The most characters of a number the writer writes: 20 digits of
// UINT64_MAX, or 19 of INT64_MIN and its sign.
constexpr size_t JS_WRITTEN_NUMBER_CHARS = 20;

// A writable document and its values.
typedef struct json_mut_doc_s json_mut_doc_t;
typedef struct json_mut_s json_mut_t;

// A new writable document whose root is an empty object; null when it
// cannot be allocated.
json_mut_doc_t *JS_NewDocument(void);
json_mut_t *JS_DocumentRoot(json_mut_doc_t *doc);
// New empty object or array of the document, not yet placed anywhere.
json_mut_t *JS_NewObject(json_mut_doc_t *doc);
json_mut_t *JS_NewArray(json_mut_doc_t *doc);

// Each appends after the existing members and returns 1, or 0 when the
// document or the object is null or not an object (an array for the array
// calls), or the value cannot be stored.
int JS_SetInt(json_mut_doc_t *doc, json_mut_t *object, const char *key, int value);
int JS_SetUInt(json_mut_doc_t *doc, json_mut_t *object, const char *key, uint64_t value);
int JS_SetString(json_mut_doc_t *doc, json_mut_t *object, const char *key, const char *text);
// value: an object, array, record or integer array of the same document
// that is not placed yet.
int JS_SetObject(json_mut_doc_t *doc, json_mut_t *object, const char *key, json_mut_t *value);
int JS_ArrayAddInt(json_mut_doc_t *doc, json_mut_t *array, int value);
int JS_ArrayAddString(json_mut_doc_t *doc, json_mut_t *array, const char *text);
int JS_ArrayAppend(json_mut_doc_t *doc, json_mut_t *array, json_mut_t *value);

// A new array of count integers (copied), not yet placed: an array of
// integers at the cost of one value.
json_mut_t *JS_NewIntArray(json_mut_doc_t *doc, const int32_t *values, size_t count);

// Records: objects of one shape whose values are all 32-bit integers, kept
// as one block of integers in the shape's order, so that a document of a
// great many records of a few shapes costs little more than their
// integers.  A member of a shape is one integer, an array of count
// integers, an object of a sub shape or an array of count objects of a sub
// shape; the integers of a record are its members' in order (a sub object's
// in its own shape's order).
typedef enum : uint8_t
{
    JS_FIELD_INT,
    JS_FIELD_INTS,
    JS_FIELD_OBJECT,
    JS_FIELD_OBJECTS,
} js_field_kind_t;
typedef struct js_shape_s js_shape_t;
typedef struct
{
    const char *key;
    js_field_kind_t kind;
    uint32_t count;          // JS_FIELD_INTS, JS_FIELD_OBJECTS
    const js_shape_t *sub;   // JS_FIELD_OBJECT, JS_FIELD_OBJECTS
} js_shape_field_t;
// A new shape of those members (the keys copied; a sub shape must outlive
// it); null when a member lacks its key or has a sub shape it should not
// have, or lacks one it should.  Read only once made: documents on any
// thread may use it at once.
js_shape_t *JS_NewShape(const js_shape_field_t *fields, size_t count);
void JS_FreeShape(js_shape_t *shape);
// The integers a record of the shape holds.
size_t JS_ShapeValues(const js_shape_t *shape);
// A new object of the shape (which must outlive the document), not yet
// placed: *values gets the block of its JS_ShapeValues integers, which the
// caller fills before the document is written.  Members cannot be added to
// it.  Null when it cannot be allocated.
json_mut_t *JS_NewRecord(json_mut_doc_t *doc, const js_shape_t *shape, int32_t **values);
// The same record's members appended to the object as its own, after its
// members so far: 1, or 0 (*values null) as the calls above.
int JS_AddRecord(json_mut_doc_t *doc, json_mut_t *object, const js_shape_t *shape, int32_t **values);

// An array of records made only as its text is written, for a list too
// long to hold beside what it describes: source(data, first) gives the
// batch of elements from element first on (first counts every element
// given so far), and a batch of none ends the array.  Element i of a batch
// is a record of shapes[i] whose integers are at values[i], or nothing
// when its shape is null; both live until the source is asked again.  A
// document holding such an array is written where and while its source
// can give it (the thread that built it, before what it reads changes),
// as often as it is written.
struct js_record_batch_t
{
    size_t count;
    const js_shape_t *const *shapes;
    const int32_t *const *values;
};
typedef js_record_batch_t (*js_record_source_t)(void *data, size_t first);
// The array, not yet placed; null when it cannot be allocated.
json_mut_t *JS_NewRecordSource(json_mut_doc_t *doc, js_record_source_t source, void *data);

// Whether every addition to the document was stored: 0 once one ran out of
// memory (the text would lack it).
int JS_DocumentWhole(const json_mut_doc_t *doc);

// The document as compact JSON text (malloc'd, NUL-terminated; *length gets
// its length without the NUL).  Bytes of strings that are not valid UTF-8
// are written as U+FFFD.  Null when it cannot be allocated.
char *JS_WriteDocument(const json_mut_doc_t *doc, size_t *length);
// The same text handed to sink(data, text, length) in pieces of at most a
// few MB, in order; false when the sink refused a piece (writing stops
// there) or memory ran out.  The document is only read: once built, it may
// be written and freed on another thread than the one that built it
// (unless it holds a record source that reads what only that thread may,
// see JS_NewRecordSource).
bool JS_WriteDocumentTo(const json_mut_doc_t *doc, bool (*sink)(void *data, const char *text, size_t length),
                        void *data);
void JS_FreeDocument(json_mut_doc_t *doc);
