// Program name and version strings shared by both programs.
#pragma once

#define PROJECT_NAME "Kestro Vark"
#define PROJECT_SHORTNAME "kestro-vark"
#define PROJECT_VERSION_TEXT "6.1.0"
#define PROJECT_STRING PROJECT_NAME " " PROJECT_VERSION_TEXT
