/* The host marker: a program that exports this symbol asks the adapter library ZRD_700K to end
 * the program, with a message on standard error, when the adapter cannot start (engine missing or
 * incomplete). A program without it gets an adapter whose every export fails instead. */
#ifndef ZRD700K_HOST_MARKER_H
#define ZRD700K_HOST_MARKER_H

#define ZRD700K_HOST_MARKER_NAME "ZRD700K_EndProgramOnStartupFailure"

#endif
