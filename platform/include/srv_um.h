/*
 * Public interface of the driver's user-mode services, libsrv_um_mivo.
 * This tree builds a stand-in (platform/srv_um_mivo): debug output goes to
 * standard error when the environment variable KLD_SRV_DEBUG is set, and is
 * dropped otherwise.
 */
#ifndef SRV_UM_H
#define SRV_UM_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"), format(printf, 4, 5))) void
KLDSRVDebugPrintf(unsigned level, const char *file, unsigned line, const char *format, ...);

#ifdef __cplusplus
}
#endif
#endif
