#!/usr/bin/python3
"""Serves N live H.264 test cameras over RTSP on loopback, for bench_cameras.

    bench/rtsp-server.py PORT COUNT WIDTH HEIGHT FPS

Mount points /cam0 ... /cam<COUNT-1>, each its own moving test pattern encoded by
x264 (GStreamer's RTSP server; Debian packages gir1.2-gst-rtsp-server-1.0,
python3-gi, gstreamer1.0-plugins-good and -ugly). Prints "ready" once listening.
"""

import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    port, count, width, height, fps = (int(a) for a in sys.argv[1:6])
    Gst.init(None)
    server = GstRtspServer.RTSPServer.new()
    server.set_address("127.0.0.1")
    server.set_service(str(port))
    mounts = server.get_mount_points()
    for i in range(count):
        factory = GstRtspServer.RTSPMediaFactory.new()
        # One encoder per mount, shared by its clients: a camera's single stream.
        factory.set_shared(True)
        factory.set_launch(
            f"( videotestsrc is-live=true pattern=ball animation-mode=frames ! "
            f"video/x-raw,width={width},height={height},framerate={fps}/1,format=I420 ! "
            f"x264enc tune=zerolatency speed-preset=ultrafast key-int-max={2 * fps} ! "
            f"rtph264pay name=pay0 pt=96 config-interval=1 )")
        mounts.add_factory(f"/cam{i}", factory)
    if server.attach(None) == 0:
        print("the RTSP server could not listen", file=sys.stderr)
        return 1
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
