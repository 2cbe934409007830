/*
 * Spells out, as compile-time texts, the words by which the player addresses libmpv, grouped by
 * role: options, properties, node keys, commands with their arguments, and log levels. libmpv
 * looks these up at run time, so a misspelling still compiles and shows up only as an error reply
 * or a key that is never found. One text may stand under two constants when its roles differ, as
 * "hls-bitrate" does for an option and for a track's node key.
 */
#pragma once
// Every libmpv option, property and command name that the player uses.
// Values written to libmpv are texts formatted in the C locale.

namespace vexo::mpvname {

// Creation options.
inline constexpr char kVo[] = "vo";
inline constexpr char kAo[] = "ao";
inline constexpr char kDemuxerLavfO[] = "demuxer-lavf-o";
inline constexpr char kSubVisibility[] = "sub-visibility";
// Independent of sub-visibility, so hiding both subtitle tracks takes both writes. The sub-text
// properties still deliver the lines while drawing is off.
inline constexpr char kSecondarySubVisibility[] = "secondary-sub-visibility";
inline constexpr char kSubAss[] = "sub-ass";
inline constexpr char kOsc[] = "osc";
inline constexpr char kOsdLevel[] = "osd-level";
inline constexpr char kYtdl[] = "ytdl";
inline constexpr char kLoadScripts[] = "load-scripts";
inline constexpr char kTerminal[] = "terminal";
inline constexpr char kInputDefaultBindings[] = "input-default-bindings";

// Fast-start set.
inline constexpr char kDemuxerLavfAnalyzeduration[] = "demuxer-lavf-analyzeduration";
// Counted in bytes, whereas the analyze duration above is in seconds.
inline constexpr char kDemuxerLavfProbesize[] = "demuxer-lavf-probesize";
inline constexpr char kCachePauseInitial[] = "cache-pause-initial";
inline constexpr char kAudioBuffer[] = "audio-buffer";
inline constexpr char kVideoLatencyHacks[] = "video-latency-hacks";

// Stream set.
inline constexpr char kCache[] = "cache";
inline constexpr char kCachePause[] = "cache-pause";
// With the cache active, this replaces demuxer-readahead-secs if it is larger; demuxer-max-bytes
// still caps the read-ahead, whichever limit is reached first.
inline constexpr char kCacheSecs[] = "cache-secs";
inline constexpr char kDemuxerReadaheadSecs[] = "demuxer-readahead-secs";
inline constexpr char kDemuxerMaxBytes[] = "demuxer-max-bytes";
inline constexpr char kDemuxerMaxBackBytes[] = "demuxer-max-back-bytes";
inline constexpr char kNetworkTimeout[] = "network-timeout";
inline constexpr char kForceSeekable[] = "force-seekable";
inline constexpr char kVdLavcThreads[] = "vd-lavc-threads";
inline constexpr char kHwdec[] = "hwdec";

// Picture-quality set.
inline constexpr char kProfile[] = "profile";
inline constexpr char kScale[] = "scale";
inline constexpr char kDscale[] = "dscale";
inline constexpr char kDither[] = "dither";
inline constexpr char kTargetPrim[] = "target-prim";
inline constexpr char kTargetTrc[] = "target-trc";
inline constexpr char kTscale[] = "tscale";
inline constexpr char kHdrComputePeak[] = "hdr-compute-peak";
inline constexpr char kToneMapping[] = "tone-mapping";
inline constexpr char kDeband[] = "deband";
inline constexpr char kInterpolation[] = "interpolation";
inline constexpr char kVideoSync[] = "video-sync";

// Other writes.
inline constexpr char kSubDelay[] = "sub-delay";
inline constexpr char kHlsBitrate[] = "hls-bitrate";
inline constexpr char kVid[] = "vid";
inline constexpr char kAid[] = "aid";
// Track ids count separately for each type: audio 1 and subtitle 1 are different tracks, so an id
// from track-list means nothing without its "type".
inline constexpr char kSid[] = "sid";
inline constexpr char kPause[] = "pause";
// A comma-separated list: a comma inside a header's value must be escaped, or libmpv splits that
// header in two.
inline constexpr char kHttpHeaderFields[] = "http-header-fields";

// Reads.
inline constexpr char kContainerFps[] = "container-fps";
inline constexpr char kEstimatedVfFps[] = "estimated-vf-fps";
inline constexpr char kHwdecCurrent[] = "hwdec-current";
inline constexpr char kCurrentVo[] = "current-vo";
inline constexpr char kSubText[] = "sub-text";

// Observed properties.
inline constexpr char kTimePos[] = "time-pos";
inline constexpr char kDuration[] = "duration";
inline constexpr char kPausedForCache[] = "paused-for-cache";
inline constexpr char kVideoParams[] = "video-params";
inline constexpr char kTrackList[] = "track-list";
inline constexpr char kSecondarySubText[] = "secondary-sub-text";

// Keys inside node values.
inline constexpr char kNodeW[] = "w";
inline constexpr char kNodeH[] = "h";
inline constexpr char kNodePixelformat[] = "pixelformat";
inline constexpr char kNodeId[] = "id";
inline constexpr char kNodeType[] = "type";
inline constexpr char kNodeTitle[] = "title";
inline constexpr char kNodeLang[] = "lang";
inline constexpr char kNodeSelected[] = "selected";
inline constexpr char kNodeExternal[] = "external";
inline constexpr char kNodeDemuxW[] = "demux-w";
inline constexpr char kNodeDemuxH[] = "demux-h";
inline constexpr char kNodeHlsBitrate[] = "hls-bitrate";
inline constexpr char kNodeDemuxBitrate[] = "demux-bitrate";

// Commands and their named arguments.
inline constexpr char kCmdLoadfile[] = "loadfile";
inline constexpr char kCmdStop[] = "stop";
inline constexpr char kCmdSeek[] = "seek";
inline constexpr char kCmdCycle[] = "cycle";
inline constexpr char kCmdSubAdd[] = "sub-add";
inline constexpr char kCmdSubRemove[] = "sub-remove";
inline constexpr char kFlagSelect[] = "select";
// In a command sent as a node map, this key holds the command itself and the other keys name its
// arguments, so their position does not matter.
inline constexpr char kArgName[] = "name";
inline constexpr char kArgUrl[] = "url";
inline constexpr char kArgFlags[] = "flags";
inline constexpr char kArgOptions[] = "options";
inline constexpr char kFlagReplace[] = "replace";
// Without this flag a seek is relative: 90 would jump 90 seconds ahead instead of to 1:30.
inline constexpr char kFlagAbsolute[] = "absolute";

// Log levels.
inline constexpr char kLogWarn[] = "warn";
inline constexpr char kLogError[] = "error";
inline constexpr char kLogFatal[] = "fatal";

} // namespace vexo::mpvname
