# A parallel map that loses no work to a failing worker: work(X[[i]], ...)
# for every i, in forked processes or on a cluster, as a list in the order
# of X. Every reply carries the call's token and its piece's index, so that a
# reply to another call or another piece is never taken for this one's.

# The most processes worth forking. The parent holds two pipe descriptors
# per child and waits on them with select(), which fails on descriptors at
# or above FD_SETSIZE (1024); 256 children stay well below it.
max_forks <- 256L

# The CPUs this process may run on: parallelly's count where it is
# installed (the affinity mask, cgroup limits, a scheduler's allocation,
# options(mc.cores), R CMD check's limit), else the machine's cores within
# the affinity mask, where the platform has one (mcaffinity()); NA when
# neither is known. detectCores() alone counts the cores of the machine,
# which a container or taskset may not let this process use.
available_cores <- function() {
    if (requireNamespace("parallelly", quietly = TRUE))
        return(as.integer(parallelly::availableCores()))
    detected <- parallel::detectCores()
    allowed <- tryCatch(length(parallel::mcaffinity()), error = function(e) 0L)
    if (allowed > 0L) as.integer(min(detected, allowed, na.rm = TRUE)) else detected
}

# 'cores' lowered, with a message, to the CPUs this process may use (and
# max_forks): the native searches are bound by the processor, so more
# processes than CPUs only add memory and descriptors.
usable_cores <- function(cores) {
    if (cores == 1L)
        return(cores)  # detectCores() may run a shell command
    available <- available_cores()
    bound <- if (is.na(available)) max_forks else min(available, max_forks)
    if (cores <= bound)
        return(cores)
    message("'cores' = ", cores, " is more than ",
            if (bound == max_forks)
                paste0(max_forks, ", the most processes forked at once")
            else paste("the", plural(bound, "CPU"), "this process may run on"),
            ": using ", bound)
    bound
}

# The processes the outlier rule's simulation forks by default: the option
# forwardsearch.cores, else the CPUs this process may use up to 8 (more
# rarely pay for the memory of the forks on a shared machine), and up to 2
# where R CMD check limits the cores (_R_CHECK_LIMIT_CORES_, which makes
# mclapply refuse more); 1 on Windows, which cannot fork.
default_cores <- function() {
    cores <- getOption("forwardsearch.cores")
    if (!is.null(cores))
        return(usable_cores(check_cores(cores, hint = "set options(forwardsearch.cores = 1)",
                                        arg = "forwardsearch.cores")))
    if (.Platform$OS.type == "windows")
        return(1L)
    available <- available_cores()
    limit <- tolower(Sys.getenv("_R_CHECK_LIMIT_CORES_"))
    bound <- if (nzchar(limit) && limit != "false") 2L else 8L
    if (is.na(available)) 1L else as.integer(min(bound, available))
}

# Where the outlier rule's simulated searches run, as list(cores, cluster):
# a given cluster or given (checked) cores as they are; with neither, the
# future plan when one other than sequential is set (and the package future
# is installed), else default_cores() forked processes.
rule_backend <- function(cores = NULL, cluster = NULL) {
    if (!is.null(cluster))
        return(list(cores = 1L, cluster = cluster))
    if (!is.null(cores))
        return(list(cores = cores, cluster = NULL))
    if (future_plan_set() && requireNamespace("future", quietly = TRUE))
        return(list(cores = 1L, cluster = "future"))
    list(cores = default_cores(), cluster = NULL)
}

# Whether the session has set a future plan other than sequential (the
# package future loaded, so that this looks up no plan nobody set).
future_plan_set <- function() {
    isNamespaceLoaded("future") && !inherits(future::plan(), "sequential")
}

map_counter <- new.env(parent = emptyenv())
map_counter$calls <- 0

# A token unique to one call of parallel_map in this session.
map_token <- function() {
    map_counter$calls <- map_counter$calls + 1
    paste(Sys.getpid(), map_counter$calls, format(Sys.time(), "%Y%m%d%H%M%OS6"))
}

# One piece on a worker: its value, or its error message, tagged with the
# call's token and the piece's index, with the messages of the warnings it
# raised (given again by the caller, as a run in this process would).
# Errors are returned, not thrown, so that the other pieces' values still
# come back.
run_piece <- function(piece, token, work, ...) {
    warned <- character()
    keep <- function(w) {
        warned <<- c(warned, conditionMessage(w))
        invokeRestart("muffleWarning")
    }
    reply <- tryCatch(
        list(token = token, index = piece$index,
             value = withCallingHandlers(work(piece$item, ...), warning = keep), error = NULL),
        error = function(e) list(token = token, index = piece$index, value = NULL,
                                 error = conditionMessage(e)))
    reply$warnings <- unique(warned)
    reply
}

is_reply <- function(reply, token, index) {
    is.list(reply) && identical(reply$token, token) && identical(reply$index, index)
}

# Why a piece has no valid reply (NULL when it has one).
piece_failure <- function(reply, token, index) {
    if (is.null(reply))
        return("its worker process ended without a result: killed, or out of memory")
    if (inherits(reply, "try-error"))
        return(paste("its worker failed:", trimws(as.character(reply))))
    if (!is_reply(reply, token, index))
        return("its worker's reply was not this piece's")
    if (!is.null(reply$error))
        return(paste("error:", reply$error))
    NULL
}

out_of_step <- function() {
    stop("'cluster' is out of step: a worker sent a reply to an earlier call (one that was ",
         "interrupted?) in place of this call's, so its replies no longer match the calls; ",
         "stop it with parallel::stopCluster() and make a new one", call. = FALSE)
}

# The library this package was loaded from, which workers may not know.
package_library <- function() dirname(getNamespaceInfo("forwardsearch", "path"))

# Loads the package on every worker of 'cluster', from the library it was
# loaded from here first, and checks that every worker answers this call. A
# worker that cannot load it says why; a worker that does not answer at all
# has ended, and the cluster with it.
prepare_cluster <- function(cluster, token) {
    setup <- function(lib, token) {
        loaded <- tryCatch({
            loadNamespace("forwardsearch", lib.loc = unique(c(lib, .libPaths())))
            NULL
        }, error = conditionMessage)
        list(token = token, error = loaded)
    }
    # Workers without the package cannot unserialize a closure of its namespace.
    environment(setup) <- baseenv()
    ready <- tryCatch(parallel::clusterCall(cluster, setup, package_library(), token),
                      error = function(e) broken_cluster(conditionMessage(e)))
    if (!all(vapply(ready, function(r) is.list(r) && identical(r$token, token), NA)))
        out_of_step()
    failed <- unique(unlist(lapply(ready, `[[`, "error")))
    if (length(failed))
        stop("the workers of 'cluster' could not load forwardsearch: ",
             paste(failed, collapse = "; "), call. = FALSE)
}

broken_cluster <- function(why) {
    stop("'cluster' is broken: a worker does not answer (", why, "; its process has ended?); ",
         "stop it with parallel::stopCluster() and make a new one", call. = FALSE)
}

# Whether every node of 'cluster' talks through a connection of its own, as
# those of PSOCK and FORK clusters do, so that each can be read apart.
socket_cluster <- function(cluster) {
    all(vapply(cluster, function(node) inherits(node$con, "connection"), NA))
}

# The replies to the pieces 'items' on the workers of a socket cluster, each
# worker handed its next piece as soon as its reply arrives, so that a
# worker that dies loses only the piece it holds: that one, and any that no
# live worker was left to take, are NULL (recomputed by the caller). Returns
# the replies and the number of workers lost. parallel exports no way to
# talk to one node: sendCall() and recvData() are the calls that its
# clusterApplyLB() makes.
cluster_replies <- function(cluster, items, token, work, ...) {
    send_call <- utils::getFromNamespace("sendCall", "parallel")
    receive <- utils::getFromNamespace("recvData", "parallel")
    replies <- vector("list", length(items))
    holds <- rep(NA_integer_, length(cluster))  # the piece each worker runs
    lost <- 0L
    following <- 1L
    hand_out <- function(w) {
        if (following > length(items))
            return()
        i <- following
        sent <- tryCatch({
            send_call(cluster[[w]], run_piece, c(list(items[[i]], token, work), list(...)),
                      tag = i)
            TRUE
        }, error = function(e) FALSE)
        if (sent) {
            holds[w] <<- i
            following <<- following + 1L
        } else {
            lost <<- lost + 1L
        }
    }
    for (w in seq_along(cluster)) hand_out(w)
    while (any(!is.na(holds))) {
        busy <- which(!is.na(holds))
        ready <- busy[socketSelect(lapply(cluster[busy], `[[`, "con"))]
        for (w in ready) {
            i <- holds[w]
            holds[w] <- NA_integer_
            message <- tryCatch(receive(cluster[[w]]), error = function(e) NULL)
            if (is.null(message)) {
                lost <- lost + 1L
                next
            }
            replies[i] <- list(if (isTRUE(message$success)) message$value
                               else structure(as.character(message$value), class = "try-error"))
            hand_out(w)
        }
    }
    for (i in seq_len(length(items) - following + 1L) + following - 1L)
        replies[[i]] <- structure("no live worker was left to run it", class = "try-error")
    list(replies = replies, lost = lost)
}

# The replies to the pieces 'items' on the workers of the future plan, one
# future per piece, so that a worker that fails or dies loses only its own
# piece, whose reply is then the error, as a "try-error". The work and its
# arguments travel serialized, to be read once the worker has loaded this
# package from the library it was loaded from here (a worker started
# elsewhere may not know it). The pieces draw no random numbers from the
# workers' streams (any they need come seeded with the piece): seed = FALSE.
future_replies <- function(items, token, work, ...) {
    payload <- serialize(list(run = run_piece, token = token, work = work, args = list(...)),
                         NULL)
    remote <- function(piece, payload, lib) {
        loadNamespace("forwardsearch", lib.loc = unique(c(lib, .libPaths())))
        call <- unserialize(payload)
        do.call(call$run, c(list(piece, call$token, call$work), call$args))
    }
    environment(remote) <- baseenv()
    lib <- package_library()
    lost <- FALSE
    # An error of the work is its message; one of the plan's (a worker that
    # ended) its first sentence, which names the worker.
    failed <- function(e) {
        why <- conditionMessage(e)
        if (inherits(e, "FutureError")) {
            lost <<- TRUE
            why <- sub("^(.*?)[.]\\s.*$", "\\1", why)
        }
        structure(why, class = "try-error")
    }
    futures <- lapply(items, function(piece) {
        tryCatch(future::future(remote(piece, payload, lib),
                                globals = list(remote = remote, piece = piece, payload = payload,
                                               lib = lib),
                                packages = character(), seed = FALSE),
                 error = failed)
    })
    replies <- lapply(futures, function(f) {
        if (inherits(f, "try-error")) f else tryCatch(future::value(f), error = failed)
    })
    list(replies = replies, lost = lost)
}

# How many processes run the pieces: 'cores' without a cluster, else the
# cluster's workers or the future plan's.
cluster_workers <- function(cluster, cores) {
    if (is.null(cluster)) cores
    else if (identical(cluster, "future")) future::nbrOfWorkers()
    else length(cluster)
}

# work(X[[i]], ...) for every element of the list X, in up to 'cores' forked
# processes, on the workers of the future plan when 'cluster' is "future",
# or, when 'cluster' is a cluster, on its workers (which must run
# work's namespace: that of this package). The arguments in '...' must not
# be named like the leading arguments of parLapply (cl, X, fun) or prefixes
# of them. Pieces whose workers fail or die are recomputed here, with a
# warning that says why; the pieces that arrived are kept. A cluster that
# answers with replies to another call is refused.
parallel_map <- function(X, work, ..., cores = 1L, cluster = NULL) {
    if (length(X) == 0L)
        return(list())
    token <- map_token()
    items <- Map(function(i, item) list(index = i, item = item), seq_along(X), X)
    lost <- 0L
    if (identical(cluster, "future")) {
        run <- future_replies(items, token, work, ...)
        replies <- run$replies
        lost <- run$lost
    } else if (is.null(cluster)) {
        replies <- forked_replies(items, token, work, ..., cores = cores)
    } else {
        prepare_cluster(cluster, token)
        if (socket_cluster(cluster)) {
            run <- cluster_replies(cluster, items, token, work, ...)
            replies <- run$replies
            lost <- run$lost
        } else {
            replies <- tryCatch(
                parallel::parLapply(cluster, items, run_piece, token = token, work = work, ...),
                error = function(e) broken_cluster(conditionMessage(e)))
        }
        arrived <- !vapply(replies, function(r) is.null(r) || inherits(r, "try-error"), NA)
        if (length(replies) != length(items) ||
            !all(vapply(which(arrived), function(i) is_reply(replies[[i]], token, i), NA)))
            out_of_step()
    }
    failures <- lapply(seq_along(items), function(i) piece_failure(replies[[i]], token, i))
    failed <- which(!vapply(failures, is.null, NA))
    if (length(failed) > 0L) {
        reasons <- unlist(failures[failed])
        grouped <- vapply(split(failed, factor(reasons, unique(reasons))), function(i)
            paste0(if (length(i) > 1L) "pieces " else "piece ", paste(i, collapse = ", ")), "")
        warning(length(failed), " of ", length(items), " pieces failed in ",
                if (is.null(cluster)) "forked workers"
                else if (identical(cluster, "future")) "the workers of the future plan"
                else "the workers of 'cluster'",
                " and were recomputed in this process: ",
                paste0(grouped, " (", names(grouped), ")", collapse = "; "),
                if (identical(lost, TRUE))
                    "; a worker of the future plan ended: set the plan again to replace it"
                else if (lost > 0L)
                    paste0("; ", plural(lost, "worker"), " of 'cluster' ended, which leaves it ",
                           "broken: stop it with parallel::stopCluster() and make a new one"),
                call. = FALSE)
    }
    # The workers' warnings, each message once (pieces that failed raise
    # theirs again here).
    warned <- unique(unlist(lapply(setdiff(seq_along(items), failed),
                                   function(i) replies[[i]]$warnings)))
    for (w in warned) warning(w, call. = FALSE)
    lapply(seq_along(items), function(i) {
        if (i %in% failed) work(X[[i]], ...) else replies[[i]]$value
    })
}

# The replies to the pieces 'items' in up to 'cores' forked processes, one
# process per piece; mclapply's own warnings about failed calls are
# superseded by parallel_map's. Every child is gone when this returns.
forked_replies <- function(items, token, work, ..., cores) {
    withCallingHandlers(
        parallel::mclapply(items, run_piece, token = token, work = work, ...,
                           mc.cores = min(cores, length(items)), mc.preschedule = FALSE),
        warning = function(w) invokeRestart("muffleWarning"))
}

# work(piece, ...) for the pieces of 'index' (runs of 'piece_size' consecutive
# elements; by default four pieces per process) in forked processes, on a
# cluster or on the workers of a future plan (parallel_map()) where 'cores'
# > 1 or 'cluster' is given, else here, one piece after the other. Each
# piece's value goes to each(piece, value) where 'each' is given (pieces run
# here go one at a time, so that only the piece in flight is held beside
# what 'each' keeps), else into the list returned, in the order of the
# pieces. 'progress': a progress bar over the pieces run here, in
# interactive sessions.
map_pieces <- function(index, work, ..., piece_size = NULL, cores = 1L, cluster = NULL, each = NULL,
                       progress = FALSE) {
    if (is.null(piece_size))
        piece_size <- max(1L, ceiling(length(index) /
                                      (4L * max(1L, cluster_workers(cluster, cores)))))
    pieces <- split(index, ceiling(seq_along(index) / piece_size))
    names(pieces) <- NULL
    if (cores > 1L || !is.null(cluster)) {
        values <- parallel_map(pieces, work, ..., cores = cores, cluster = cluster)
        if (is.null(each))
            return(values)
        for (i in seq_along(values)) each(pieces[[i]], values[[i]])
        return(invisible(NULL))
    }
    bar <- if (progress && interactive() && length(pieces) > 1L)
        utils::txtProgressBar(max = length(pieces), style = 3)
    values <- vector("list", if (is.null(each)) length(pieces) else 0L)
    for (i in seq_along(pieces)) {
        value <- work(pieces[[i]], ...)
        if (is.null(each)) values[[i]] <- value else each(pieces[[i]], value)
        if (!is.null(bar)) utils::setTxtProgressBar(bar, i)
    }
    if (!is.null(bar)) close(bar)
    if (is.null(each)) values else invisible(NULL)
}
