// DECLARE lumps: a small block language that adds thing types with their
// states, sound sets and ambient sounds.  Parsing only builds the records
// below; DECL_Install turns them into rows of the definition tables once
// every lump has been read.
#pragma once

#include <cstdint>

#include "core/m_hashmap.h"
#include "core/sc_scanner.h"

// Kinds of action arguments.
enum : int
{
    DECL_ARG_FIXED = 0,
    DECL_ARG_INT = 1,
    DECL_ARG_THING = 2,
    DECL_ARG_STATE = 3,
    DECL_ARG_SOUND = 4,
    DECL_ARG_FLAGS = 5,
};

// Kinds of property values.
enum : int
{
    DECL_PROP_INT,
    DECL_PROP_FIXED,
    DECL_PROP_SOUND,
    DECL_PROP_ITEM,
    DECL_PROP_TEXT,
    DECL_PROP_GROUP,
    DECL_PROP_SPECIAL,
};

// Flow codes of a state line.
enum : int
{
    DECL_FLOW_NONE = 0,
    DECL_FLOW_GOTO = 1,
    DECL_FLOW_STOP = 2,
    DECL_FLOW_WAIT = 3,
    DECL_FLOW_LOOP = 4,
};

typedef struct
{
    int type;        // DECL_ARG_*
    // A number as the lump gave it, 64 bits wide (16.16 for a fixed one):
    // the install holds it to the range of its action's argument.
    int64_t value;
    // Thing, state label or sound name; for a number the lump wrote, its
    // text; owned, or null (a default).
    char *name;
    uint32_t flags2; // flags argument: the flags2 part
} decl_arg_t;

typedef struct
{
    int index;   // row of decl_properties
    int value;   // int, fixed, item or group value
    char *text;  // sound name or text (owned), or null; Speed: the number as written
    char *place; // where a number was read (owned), for a line the install prints, or null
    // Speed: the number as read, 64 bits wide.  Its range depends on whether
    // the thing is a missile, known only once every lump is read, so the
    // install holds it, once.
    int64_t wide;
} decl_property_t;

typedef struct
{
    int sprite;
    char *frames;     // upper-case letters, one state each (owned)
    int tics;
    bool bright;
    bool fast;
    int offset_x, offset_y;
    int action;       // actionid_t; 0 none
    int action_version;
    int action_argcount;
    decl_arg_t misc[2];
    decl_arg_t args[8];
    int flow;         // DECL_FLOW_*
    char *goto_label; // owned, or null
    int goto_offset;
    char *where;      // "<script>(<line>:<column>)" of the action (owned), or null
} decl_state_t;

typedef struct
{
    char *name;  // owned
    int state;   // state line index; a frame offset after install
} decl_label_t;

typedef struct
{
    char *name;
    int editornum;
    bool native;
    decl_property_t *properties; // growable
    uint32_t flags, flags2;
    decl_state_t *states;        // growable
    decl_label_t *labels;        // growable
    int first_state;
    int frame_count;
    int type;
} decl_actor_t;

typedef struct
{
    char *name;
    bool prefix;
    char **lumps; // growable, owned texts
    int number;
} decl_sound_t;

// Ambient property indexes.
enum : int
{
    DECL_AMB_SOUND,
    DECL_AMB_ATTENUATION,
    DECL_AMB_PERIOD,
    DECL_AMB_MINPERIOD,
    DECL_AMB_MAXPERIOD,
    DECL_AMB_VOLUME,
};

typedef struct
{
    int index;    // DECL_AMB_*
    double value;
    char *sound;  // sound set name (owned) for DECL_AMB_SOUND
} decl_ambient_property_t;

typedef struct
{
    decl_ambient_property_t *properties; // growable
    int index;
    int mode; // 0 continuous, 1 random, 2 periodic
} decl_ambient_t;

typedef struct
{
    const char *name;
    int type; // DECL_PROP_*
} decl_property_def_t;

constexpr int NUM_DECL_PROPERTIES = 26;
extern const decl_property_def_t decl_properties[NUM_DECL_PROPERTIES];

typedef struct
{
    const char *name;     // with "A_"
    int action;           // actionid_t
    int argcount;
    const char *argtypes; // one DECL_ARG_* digit per argument
    int default_misc[2];
    int default_args[8];
    int version;          // 0 plain, 1 TVQ, 2 TVQ21
} decl_action_t;

constexpr int NUM_DECL_ACTIONS = 82;
extern const decl_action_t actions[NUM_DECL_ACTIONS];

// The parsed records: values are pointers to records owned by the maps'
// owner (string keys: lower-case names; ambient_sounds: integer indexes).
extern hashmap_t *actors;
extern hashmap_t *sounds;
extern hashmap_t *ambient_sounds;

// Random sound sets: sound number -> growable array (core/m_array.h) of
// member sound numbers; the value is the int * of the array.
extern hashmap_t *random_sounds;

void DECL_Parse(int lump);
// Parses a DECLARE text held in memory under a name (tests, fuzzing).
void DECL_ParseBuffer(const char *text, int length, const char *name);
void ParseActor(scanner_t *s);
void DECL_ParseActorFlag(scanner_t *s, decl_actor_t *actor, bool set);
void ParseArg(scanner_t *s, decl_arg_t *arg);
int DECL_SoundMapping(const char *name);
int64_t ResolveArg(const decl_actor_t *actor, const decl_arg_t *arg);
void DECL_Install(void);
// Frees every parsed record, the random sound sets and the ambient
// definitions (tests, fuzzing).
void DECL_Reset(void);
void DECL_ResetInstall(void);
