#!/usr/bin/perl
# Lays the shared score table and its lock file in their directory, as root:
# run by `cmake --install` of a system-wide build and by the package's
# postinst, so both lay them the same way.
#   layScoreFiles.pl <score directory> <group>
# Says on standard output what it made or kept, and on standard error what
# it moved aside.
#
# An older layout let the group write the directory, so any name in it may
# be a link to a file of root's, a hard link to one, a named pipe (whose
# open would hang the game) or a directory, planted by a member of the
# group. The directory is closed first, so nothing new can be planted while
# the files are looked at; each file is then opened without following links
# or waiting on a pipe, and changed through that descriptor only. Anything
# but a regular file of one link is renamed aside, never followed, and a new
# file made in its place.
use strict;
use warnings;
use Errno qw(ENOENT ELOOP);
use Fcntl qw(O_RDONLY O_WRONLY O_CREAT O_EXCL O_NOFOLLOW O_NONBLOCK O_NOCTTY O_DIRECTORY);

my $table = 'quarvex.scores';
my @files = (
    # The table for every player to read; the lock closed to all but the
    # game, as a player holding it for ever would stop every save.
    [$table, 0664, "empty 0\n" x 10, 'the ten default scores'],
    ["$table.lock", 0660, '', 'empty'],
);

@ARGV == 2 or die "usage: $0 <score directory> <group>\n";
my ($dir, $group) = @ARGV;
$> == 0 or die "quarvex: only root can give $dir to root:$group\n";
my $gid = getgrnam($group);
defined $gid or die "quarvex: no group $group\n";

sysopen(my $dirHandle, $dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW)
    or die "quarvex: $dir is no directory of its own: $!\n";
# The game rewrites its table in place and makes no file here, so the group
# needs no write: from now on nobody but root adds, renames or links a name.
chown(0, $gid, $dirHandle) or die "quarvex: chown $dir: $!\n";
chmod(0755, $dirHandle) or die "quarvex: chmod $dir: $!\n";
# Every name below is taken within this very directory, whatever happens to
# the path above it.
chdir($dirHandle) or die "quarvex: cd $dir: $!\n";

# A name beside $base that nothing has; only root can add one now.
sub freshName {
    my ($base) = @_;
    my @letters = ('A' .. 'Z', 'a' .. 'z', '0' .. '9');
    for (1 .. 100) {
        my $name = $base . join('', map { $letters[rand @letters] } 1 .. 6);
        return $name if !lstat($name) && $! == ENOENT;
    }
    die "quarvex: no free name like $dir/${base}XXXXXX\n";
}

sub giveToGroup {
    my ($handle, $name, $mode) = @_;
    # The owner first: a change of owner clears the set-id bits.
    chown(0, $gid, $handle) or die "quarvex: chown $dir/$name: $!\n";
    chmod($mode, $handle) or die "quarvex: chmod $dir/$name: $!\n";
}

# Written under a temporary name, then linked to its own, which link(2)
# never follows and never replaces.
sub makeFile {
    my ($name, $mode, $content) = @_;
    my $temporary = freshName('.new.');
    sysopen(my $handle, $temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600)
        or die "quarvex: cannot make $dir/$temporary: $!\n";
    my $written = syswrite($handle, $content);
    defined $written && $written == length($content) or die "quarvex: cannot write $dir/$temporary: $!\n";
    giveToGroup($handle, $temporary, $mode);
    close($handle) or die "quarvex: cannot write $dir/$temporary: $!\n";
    my $linked = link($temporary, $name);
    my $error = $!;
    unlink($temporary) or die "quarvex: cannot remove $dir/$temporary: $!\n";
    $linked or die "quarvex: cannot link $dir/$temporary to $dir/$name: $error\n";
}

# What stands at a name that is not a regular file of one link.
sub oddity {
    my ($name, $handle, $openError) = @_;
    my @status = $handle ? stat($handle) : lstat($name);
    return "no file ($openError)" unless @status;
    return 'a symbolic link' if !$handle && -l _;
    return 'a named pipe' if -p _;
    return 'a directory' if -d _;
    return "a file with $status[3] links" if -f _;
    return $openError ? "no file to open ($openError)" : 'no regular file';
}

for my $file (@files) {
    my ($name, $mode, $content, $fresh) = @$file;
    if (!lstat($name)) {
        $! == ENOENT or die "quarvex: cannot look at $dir/$name: $!\n";
        makeFile($name, $mode, $content);
        print "made $dir/$name ($fresh)\n";
        next;
    }
    my $handle;
    my $openError = '';
    if (sysopen($handle, $name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)) {
        my @status = stat($handle) or die "quarvex: cannot look at $dir/$name: $!\n";
        if (-f _ && $status[3] == 1) {
            giveToGroup($handle, $name, $mode);
            print "kept $dir/$name (its content; owner and mode set again)\n";
            next;
        }
    } else {
        $openError = $! == ELOOP ? '' : "$!";
        undef $handle;
    }
    my $what = oddity($name, $handle, $openError);
    my $aside = freshName("$name.moved-aside.");
    rename($name, $aside) or die "quarvex: cannot move $dir/$name aside to $dir/$aside: $!\n";
    makeFile($name, $mode, $content);
    warn "quarvex: $dir/$name was $what, not a file of its own: moved aside, not followed, to "
        . "$dir/$aside; a new one made ($fresh)\n";
}
