/*
 * Public interface of the shader-core back end, libzyt_mivo.
 *
 * This tree builds a stand-in of the back end (platform/zyt_mivo) that
 * accepts the same calls, so that every compile road runs end to end here.
 * The stand-in also exports a few KLDStandIn* functions for tests.
 */
#ifndef KLD_POLYVEX_H
#define KLD_POLYVEX_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KLD_EXPORT __attribute__((visibility("default")))

/* Callbacks a caller hands to the back end with its context. */
typedef void *(*KLDAllocCallback)(size_t size);       /* zero-filled block */
typedef void (*KLDFreeCallback)(void *block);
typedef void (*KLDMessageCallback)(void *user, const char *format, va_list args);

typedef struct KLDPolyvexContext KLDPolyvexContext;

/* Creates a back-end context. The context's own memory comes from alloc and
 * goes back through release. Returns null when it cannot be created. */
KLD_EXPORT KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t flags, KLDAllocCallback alloc,
                                                      KLDFreeCallback release, void *user,
                                                      KLDMessageCallback message, void *reserved0,
                                                      void *reserved1, void *reserved2);

/* Destroys a context made by KLDPolyvexCreateContext. Returns 0 on success
 * and -1 for a null, unknown or already destroyed context (nothing freed). */
KLD_EXPORT int KLDPolyvexDestroyContext(KLDPolyvexContext *context);

/* Test controls of the stand-in. */
KLD_EXPORT void KLDStandInSetCreateContextFails(int fails);
KLD_EXPORT unsigned KLDStandInLiveContexts(void);
KLD_EXPORT unsigned KLDStandInRejectedDestroys(void);

#ifdef __cplusplus
}
#endif
#endif
