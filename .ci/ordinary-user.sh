# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the CI scripts that build as a user, not root, would: a folder of the user's own
# and a way to run commands there with Debian's default PATH for users (no sbin) and nothing
# else of the caller's environment. Run as root, the user is a throwaway one made for it and
# removed at exit; otherwise it is the caller.

# The PATH that Debian's /etc/login.defs gives an ordinary user.
readonly user_path=/usr/local/bin:/usr/bin:/bin:/usr/games

ordinary_user=
workspace=$(mktemp -d)
release_workspace() {
    # What the user left read-only, the caller may still have to remove.
    chmod -R u+w "$workspace"
    rm -rf "$workspace"
    if [[ -n $ordinary_user ]]; then
        userdel "$ordinary_user" || echo "user $ordinary_user is left behind"
    fi
}
trap release_workspace EXIT
if ((EUID == 0)); then
    ordinary_user=date-ci-$$
    useradd --home-dir "$workspace" --no-create-home --shell /bin/sh --user-group \
        "$ordinary_user"
    chown "$ordinary_user:" "$workspace"
fi

# Hands the files named to the user, into the workspace.
give_to_ordinary_user() {
    cp "$@" "$workspace/"
    if [[ -n $ordinary_user ]]; then
        chown -R "$ordinary_user:" "$workspace"
    fi
}

# Runs a command in the workspace as the user, under umask $1.
as_ordinary_user() {
    local mask=$1
    shift
    local become=()
    if [[ -n $ordinary_user ]]; then
        become=(setpriv --reuid="$ordinary_user" --regid="$ordinary_user" --init-groups)
    fi
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    (cd "$workspace" && "${become[@]}" env -i HOME="$workspace" PATH="$user_path" \
        sh -c 'umask "$0" && exec "$@"' "$mask" "$@")
}
