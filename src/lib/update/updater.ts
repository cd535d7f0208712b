// The shell's updater and restart, as the page drives them.
import { createChannel, inShell } from '../host';
import { host } from '../host/commands';

export interface UpdateProgress { downloaded: number; total?: number; stage: 'download' | 'install' }

export interface PendingUpdate {
  version: string;
  notes?: string;
  date?: string;
  downloadAndInstall(onProgress: (p: UpdateProgress) => void): Promise<void>;
  /** Releases the updater's handle of this update. */
  close(): void;
}


type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** Turns the updater's download events into progress reports. */
export function progress_reporter(onProgress: (p: UpdateProgress) => void): (e: DownloadEvent) => void {
  let downloaded = 0;
  let total: number | undefined;
  return (e) => {
    if (e.event === 'Started') {
      total = e.data?.contentLength ?? undefined;
      onProgress({ downloaded, total, stage: 'download' });
    } else if (e.event === 'Progress') {
      downloaded += e.data?.chunkLength ?? 0;
      onProgress({ downloaded, total, stage: 'download' });
    } else if (e.event === 'Finished') {
      onProgress({ downloaded, total, stage: 'install' });
    }
  };
}

export async function check_for_update(): Promise<PendingUpdate | null> {
  if (!inShell()) return null;
  const answer = await host.update_check();
  if (!answer) return null;
  return {
    version: answer.version,
    notes: answer.body ? answer.body : undefined,
    date: answer.date,
    async downloadAndInstall(onProgress) {
      const channel = createChannel<DownloadEvent>(progress_reporter(onProgress));
      try {
        await host.update_download_and_install(answer.rid, channel);
      } finally {
        channel.close();
      }
    },
    close() {
      if (answer.rid !== undefined) host.resources_close(answer.rid).catch(() => {});
    },
  };
}

export async function relaunch_app(): Promise<void> {
  if (!inShell()) return;
  await host.restart();
}
