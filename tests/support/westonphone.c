/* What a phone shell's compositor has and a test's own headless weston lacks: a seat with a
 * keyboard and a touch screen (without one Qt's Wayland client has no input device to send
 * text input to), and the xdg-activation global for focus tokens. Each token it hands out is
 * "standin-<n>"; each activation it is asked for is written as one line to the file named by
 * KESTROVA_ACTIVATION_LOG: the token, a tab, and the title of the window whose surface came
 * with it, so a test can see which window asked with which token. */
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wayland-server.h>

#include "xdg-activation-v1-server-protocol.h"

/* Exported by libweston but declared only in its internal header. */
struct xkb_keymap;
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_init_touch(struct weston_seat *seat);

static unsigned int tokenCount;

static void destroyResource(struct wl_client *client, struct wl_resource *resource)
{
    (void)client;
    wl_resource_destroy(resource);
}

static void tokenSetSerial(struct wl_client *client, struct wl_resource *resource, uint32_t serial,
                           struct wl_resource *seat)
{
    (void)client, (void)resource, (void)serial, (void)seat;
}

static void tokenSetAppId(struct wl_client *client, struct wl_resource *resource, const char *appId)
{
    (void)client, (void)resource, (void)appId;
}

static void tokenSetSurface(struct wl_client *client, struct wl_resource *resource,
                            struct wl_resource *surface)
{
    (void)client, (void)resource, (void)surface;
}

static void tokenCommit(struct wl_client *client, struct wl_resource *resource)
{
    char token[32];
    (void)client;
    snprintf(token, sizeof token, "standin-%u", ++tokenCount);
    xdg_activation_token_v1_send_done(resource, token);
}

static const struct xdg_activation_token_v1_interface tokenInterface = {
    tokenSetSerial, tokenSetAppId, tokenSetSurface, tokenCommit, destroyResource,
};

static void getActivationToken(struct wl_client *client, struct wl_resource *resource, uint32_t id)
{
    struct wl_resource *token = wl_resource_create(client, &xdg_activation_token_v1_interface,
                                                   wl_resource_get_version(resource), id);
    if (!token) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(token, &tokenInterface, NULL, NULL);
}

static void activate(struct wl_client *client, struct wl_resource *resource, const char *token,
                     struct wl_resource *surfaceResource)
{
    struct weston_surface *surface = wl_resource_get_user_data(surfaceResource);
    const char *title = "";
    const char *path = getenv("KESTROVA_ACTIVATION_LOG");
    FILE *log;
    (void)client, (void)resource;
    if (surface && weston_surface_is_desktop_surface(surface)) {
        const char *t
            = weston_desktop_surface_get_title(weston_surface_get_desktop_surface(surface));
        if (t)
            title = t;
    }
    if (!path)
        return;
    log = fopen(path, "a");
    if (!log)
        return;
    fprintf(log, "%s\t%s\n", token, title);
    fclose(log);
}

static const struct xdg_activation_v1_interface activationInterface = {
    destroyResource,
    getActivationToken,
    activate,
};

static void bindActivation(struct wl_client *client, void *data, uint32_t version, uint32_t id)
{
    struct wl_resource *resource
        = wl_resource_create(client, &xdg_activation_v1_interface, version, id);
    (void)data;
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &activationInterface, NULL, NULL);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    struct weston_seat *seat = calloc(1, sizeof *seat);
    (void)argc, (void)argv;
    if (!seat)
        return -1;
    /* Lives as long as the compositor: weston unloads no module before it ends. */
    weston_seat_init(seat, compositor, "default");
    if (weston_seat_init_keyboard(seat, NULL) < 0)
        return -1;
    weston_seat_init_touch(seat);
    if (!wl_global_create(compositor->wl_display, &xdg_activation_v1_interface, 1, NULL,
                          bindActivation))
        return -1;
    return 0;
}
