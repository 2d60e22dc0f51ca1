// Program name and version strings shared by both programs.
#pragma once

#define PROJECT_NAME "Kestro Vark"
#define PROJECT_SHORTNAME "kestro-vark"
// The version comes from the build (the project's VERSION), its one place.
#define PROJECT_VERSION_TEXT KV_VERSION_STRING
#define PROJECT_STRING PROJECT_NAME " " PROJECT_VERSION_TEXT
