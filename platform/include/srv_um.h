/*
 * Public interface of the driver's user-mode services, libsrv_um_mivo.
 * This tree builds a stand-in (platform/srv_um_mivo): debug output goes to
 * standard error when the environment variable KLD_SRV_DEBUG is set, and is
 * dropped otherwise. Tests can capture the messages as well.
 */
#ifndef SRV_UM_H
#define SRV_UM_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"), format(printf, 4, 5))) void
KLDSRVDebugPrintf(unsigned level, const char *file, unsigned line, const char *format, ...);

/* Stand-in only. From KLDSRVDebugStartCapture to KLDSRVDebugStopCapture
 * every message is also kept as one line "<level> <file> <text>\n" (the
 * line number left out), whatever KLD_SRV_DEBUG says. Starting again drops
 * what was kept. The text stays valid until the next message or start. */
__attribute__((visibility("default"))) void KLDSRVDebugStartCapture(void);
__attribute__((visibility("default"))) void KLDSRVDebugStopCapture(void);
__attribute__((visibility("default"))) const char *KLDSRVDebugCapturedText(void);
__attribute__((visibility("default"))) unsigned KLDSRVDebugCapturedCount(void);

#ifdef __cplusplus
}
#endif
#endif
